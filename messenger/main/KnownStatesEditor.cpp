#include "messenger/main/KnownStatesEditor.h"

#include "messenger/core/ListFileLines.h"
#include "messenger/core/TextCodec.h"
#include "messenger/core/modBasicIO.h"

namespace telvora {

namespace {

int iconOf(const QStringList& fields) {
    if (fields.size() < 3)
        return 0;
    const double number = modBasicIO::LeadingNumber(fields.at(2));
    if (number != double(int(number)) || number < 1 || number > KnownStatesEditor::IconCount)
        return 0;
    return int(number);
}

} // namespace

bool KnownStatesEditor::isShowable(const QString& record) {
    return iconOf(record.split(QLatin1Char('|'))) != 0;
}

QString KnownStatesEditor::clean(const QString& typed) {
    return ListFileLines::withoutBreaks(typed).remove(QLatin1Char('|'));
}

bool KnownStatesEditor::load(const QString& path) {
    QString text;
    const bool ok = TextCodec::readFile(path, &text);
    setLines(TextCodec::splitLines(text));
    return ok;
}

void KnownStatesEditor::setLines(const QStringList& lines) {
    m_lines.clear();
    int shown = 0;
    for (const QString& line : lines) {
        if (ListFileLines::isBlank(line))
            continue;
        const bool show = shown < MaxStates && isShowable(line);
        if (show)
            ++shown;
        m_lines.append({line, show});
    }
    reindex();
}

QStringList KnownStatesEditor::lines() const {
    QStringList out;
    for (const Line& line : m_lines)
        out << line.text;
    return out;
}

bool KnownStatesEditor::save(const QString& path) const {
    return TextCodec::writeLines(path, lines());
}

void KnownStatesEditor::reindex() {
    m_shown.clear();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).shown)
            m_shown << i;
    }
}

QString KnownStatesEditor::record(int index) const {
    if (index < 0 || index >= m_shown.size())
        return {};
    return m_lines.at(m_shown.at(index)).text;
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
    if (index < 0 || index >= m_shown.size())
        return false;
    QString& text = m_lines[m_shown.at(index)].text;
    // Fields beyond the third (from an edited file) are carried along.
    QStringList fields = text.split(QLatin1Char('|'));
    fields[field] = value;
    text = fields.join(QLatin1Char('|'));
    return true;
}

bool KnownStatesEditor::rename(int index, const QString& answer) {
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
    return setField(index, 2, QString::number(number));
}

int KnownStatesEditor::add() {
    if (m_shown.size() >= MaxStates)
        return -1;
    m_lines.append({newRecord(), true});
    reindex();
    return int(m_shown.size()) - 1;
}

bool KnownStatesEditor::remove(int index) {
    if (index < 0 || index >= m_shown.size())
        return false;
    m_lines.removeAt(m_shown.at(index));
    reindex();
    return true;
}

} // namespace telvora
