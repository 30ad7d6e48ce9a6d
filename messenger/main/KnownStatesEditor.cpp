/*
 * Reads and edits "TAG|Description|Icon" records on top of ListFileEditor. The icon check is the
 * rule that decides which lines are shown, and each setter rewrites one field of a shown line in
 * place; unshown lines stay untouched.
 */
#include "messenger/main/KnownStatesEditor.h"

#include "messenger/core/ListFileLines.h"
#include "messenger/core/modBasicIO.h"

namespace telvora {

namespace {

int iconOf(const QStringList& fields) {
    if (fields.size() < 3)
        return 0;
    const double number = modBasicIO::LeadingNumber(fields.at(2));
    // The number must be whole and lie from 1 to IconCount, so "2.5" or "8" give 0. A 0 means the
    // record is not showable.
    if (number != double(int(number)) || number < 1 || number > KnownStatesEditor::IconCount)
        return 0;
    return int(number);
}

} // namespace

// The base class shows at most MaxStates lines, using isShowable as its rule.
KnownStatesEditor::KnownStatesEditor()
    : ListFileEditor(MaxStates, &KnownStatesEditor::isShowable) {}

bool KnownStatesEditor::isShowable(const QString& record) {
    return iconOf(record.split(QLatin1Char('|'))) != 0;
}

QString KnownStatesEditor::clean(const QString& typed) {
    return ListFileLines::withoutBreaks(typed).remove(QLatin1Char('|'));
}

QString KnownStatesEditor::tag(int index) const {
    return record(index).section(QLatin1Char('|'), 0, 0);
}

QString KnownStatesEditor::description(int index) const {
    return record(index).section(QLatin1Char('|'), 1, 1);
}

int KnownStatesEditor::icon(int index) const {
    return iconOf(record(index).split(QLatin1Char('|')));
}

bool KnownStatesEditor::setField(int index, int field, const QString& value) {
    QString* text = shownText(index);
    if (!text)
        return false;
    // Fields beyond the third (from an edited file) are carried along.
    QStringList fields = text->split(QLatin1Char('|'));
    // A shown line passed isShowable, so it has at least three fields, and the callers pass only
    // fields 0 to 2; the index therefore exists.
    fields[field] = value;
    *text = fields.join(QLatin1Char('|'));
    return true;
}

bool KnownStatesEditor::rename(int index, const QString& answer) {
    // Cleaning comes before upper-casing, so "dnd|" becomes "DND"; an answer made only of bars or
    // line breaks is refused.
    const QString tag = clean(answer).toUpper();
    if (tag.isEmpty())
        return false;
    return setField(index, 0, tag);
}

bool KnownStatesEditor::setDescription(int index, const QString& text) {
    return setField(index, 1, clean(text));
}

bool KnownStatesEditor::setIcon(int index, int number) {
    if (number < 1 || number > IconCount)
        return false;
    // The range check above keeps the record showable after the change.
    return setField(index, 2, QString::number(number));
}

int KnownStatesEditor::add() {
    // newRecord has icon 2, so it passes the rule; this returns -1 once MaxStates records are
    // shown.
    return appendShown(newRecord());
}

bool KnownStatesEditor::remove(int index) {
    return removeShown(index);
}

} // namespace telvora
