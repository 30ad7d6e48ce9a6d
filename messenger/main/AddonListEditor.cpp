/*
 * Edits the add-on list through ListFileEditor, which is built with a test that accepts only lines
 * splitting into exactly six fields. The accessors split the line again on each call and return an
 * empty name or false for any line that does not give six fields. setPlacement rewrites only the
 * two placement fields of a shown line and joins the fields back with single blanks.
 */
#include "messenger/main/AddonListEditor.h"

#include "messenger/core/modPluginManager.h"

namespace telvora {

namespace {

constexpr int FieldCount = 6;

// Only an exact capital "T" counts as on; "t", "True" or an empty field read as off.
bool isOn(const QString& field) {
    return field == QLatin1String("T");
}

} // namespace

QStringList AddonListEditor::fieldsOf(const QString& line) {
    // The messenger reads the list with the same split, so the page shows what it will load.
    return modPluginManager::fieldsOf(line);
}

AddonListEditor::AddonListEditor()
    : ListFileEditor(MaxLines,
                     [](const QString& line) { return fieldsOf(line).size() == FieldCount; }) {}

QString AddonListEditor::displayName(int index) const {
    const QStringList fields = fieldsOf(line(index));
    // Index 5 is the last field, which holds the rest of the line, blanks included.
    return fields.size() == FieldCount ? fields.at(5) : QString();
}

bool AddonListEditor::privateChat(int index) const {
    const QStringList fields = fieldsOf(line(index));
    return fields.size() == FieldCount && isOn(fields.at(1));
}

bool AddonListEditor::channelChat(int index) const {
    const QStringList fields = fieldsOf(line(index));
    return fields.size() == FieldCount && isOn(fields.at(2));
}

bool AddonListEditor::setPlacement(int index, bool privateChat, bool channelChat) {
    QString* text = shownText(index);
    if (!text)
        return false;
    // Only a six-field line can be shown, as the constructor's test requires, so indices 1 and 2
    // exist here.
    QStringList fields = fieldsOf(*text);
    fields[1] = privateChat ? QStringLiteral("T") : QStringLiteral("F");
    fields[2] = channelChat ? QStringLiteral("T") : QStringLiteral("F");
    *text = fields.join(QLatin1Char(' '));
    return true;
}

} // namespace telvora
