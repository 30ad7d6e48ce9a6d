#include "messenger/main/AddonListEditor.h"

#include "messenger/core/ListFileLines.h"
#include "messenger/core/TextCodec.h"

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

bool AddonListEditor::load(const QString& path) {
    QString text;
    const bool ok = TextCodec::readFile(path, &text);
    setLines(TextCodec::splitLines(text));
    return ok;
}

void AddonListEditor::setLines(const QStringList& lines) {
    m_lines.clear();
    int shown = 0;
    for (const QString& line : lines) {
        if (ListFileLines::isBlank(line))
            continue;
        const bool show = shown < MaxLines && fieldsOf(line).size() == FieldCount;
        if (show)
            ++shown;
        m_lines.append({line, show});
    }
    reindex();
}

QStringList AddonListEditor::lines() const {
    QStringList out;
    for (const Line& line : m_lines)
        out << line.text;
    return out;
}

bool AddonListEditor::save(const QString& path) const {
    return TextCodec::writeLines(path, lines());
}

void AddonListEditor::reindex() {
    m_shown.clear();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).shown)
            m_shown << i;
    }
}

QString AddonListEditor::line(int index) const {
    if (index < 0 || index >= m_shown.size())
        return {};
    return m_lines.at(m_shown.at(index)).text;
}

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
    if (index < 0 || index >= m_shown.size())
        return false;
    QString& text = m_lines[m_shown.at(index)].text;
    QStringList fields = fieldsOf(text);
    fields[1] = privateChat ? QStringLiteral("T") : QStringLiteral("F");
    fields[2] = channelChat ? QStringLiteral("T") : QStringLiteral("F");
    text = fields.join(QLatin1Char(' '));
    return true;
}

} // namespace telvora
