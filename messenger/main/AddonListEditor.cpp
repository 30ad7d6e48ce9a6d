#include "messenger/main/AddonListEditor.h"

namespace telvora {

namespace {

constexpr int FieldCount = 6;

bool isOn(const QString& field) {
    return field == QLatin1String("T");
}

} // namespace

QStringList AddonListEditor::fieldsOf(const QString& line) {
    QStringList fields;
    qsizetype start = 0;
    while (fields.size() < FieldCount - 1) {
        const qsizetype blank = line.indexOf(QLatin1Char(' '), start);
        if (blank < 0)
            break;
        fields << line.mid(start, blank - start);
        start = blank + 1;
    }
    fields << line.mid(start);
    return fields;
}

AddonListEditor::AddonListEditor()
    : ListFileEditor(MaxLines,
                     [](const QString& line) { return fieldsOf(line).size() == FieldCount; }) {}

QString AddonListEditor::displayName(int index) const {
    const QStringList fields = fieldsOf(line(index));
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
    QStringList fields = fieldsOf(*text);
    fields[1] = privateChat ? QStringLiteral("T") : QStringLiteral("F");
    fields[2] = channelChat ? QStringLiteral("T") : QStringLiteral("F");
    *text = fields.join(QLatin1Char(' '));
    return true;
}

} // namespace telvora
