/*
 * Keeps a chat log as one RTF document: a cached head built from the font name and colour table,
 * and a body string whose oldest lines are cut away by advancing m_dropped rather than by copying.
 * m_base and m_dropped together map absolute offsets onto the body, so a view can hold an offset
 * across truncations and ask only for the text after it. The constructor runs Reset, which fills
 * the 16 colours and builds the head.
 */
#include "messenger/chat/ChatDocument.h"

#include "platform/ui/RtfWriter.h"

#include <QStringMatcher>

namespace telvora {

namespace {

const QString Crlf = QStringLiteral("\r\n");
const QString LineEnd = QStringLiteral("\\par\r\n");
// Searched for in every line: a matcher built once.
const QStringMatcher LineEndMatcher(LineEnd);

// The 16 IRC colours as &HBBGGRR.
constexpr quint32 kIrcColors[16] = {0xFFFFFF, 0x000000, 0x800000, 0x008000, 0x0000FF, 0x000080,
                                    0x800080, 0x0080FF, 0x00FFFF, 0x00FF00, 0x808000, 0xFFFF00,
                                    0xFF0000, 0xFF00FF, 0x404040, 0xC0C0C0};

} // namespace

ChatDocument::ChatDocument() {
    Reset();
}

void ChatDocument::Reset() {
    m_colors.clear();
    // An empty head makes UpdateHead rebuild even when the font and the colour count match the
    // last build.
    m_head.clear();
    TruncSize = kDefaultTruncSize;
    // Taken before the body is cleared, so absolute offsets keep rising across a Reset: with 500
    // characters at m_base 0, the new body starts at absolute 500.
    m_base = bodyEnd();
    m_body.clear();
    m_dropped = 0;
    FontName = QStringLiteral("Tahoma");
    for (quint32 c : kIrcColors)
        AddColor(c);
    UpdateHead();
}

bool ChatDocument::AddColor(quint32 colorValue) {
    if (m_colors.size() >= kColorSlots)
        return false;
    m_colors.append(colorValue);
    UpdateHead();
    return true;
}

void ChatDocument::UpdateHead() {
    // The head changes only with the font name and the colour table.
    if (m_headFont == FontName && m_headColors == m_colors.size() && !m_head.isEmpty())
        return;
    m_headFont = FontName;
    m_headColors = m_colors.size();
    QString h = QStringLiteral("{\\rtf1\\ansi\\ansicpg1253\\deff0\\deflang1032{\\fonttbl{\\f0\\fnil"
                               "\\fcharset161 ");
    h += platform::ui::RtfWriter::escapeText(FontName);
    h += QStringLiteral(";}}") + Crlf + QStringLiteral("{\\colortbl ");
    for (const quint32 c : m_colors) {
        // Each entry starts with the separator, so the table's first entry is the empty default
        // and slot k becomes RTF colour k + 1; for example 0x123456 gives red 86, green 52, blue
        // 18.
        h += QStringLiteral(";\\red%1 \\green%2\\blue%3")
                 .arg(c & 0xFF)
                 .arg((c >> 8) & 0xFF)
                 .arg((c >> 16) & 0xFF);
    }
    h += QStringLiteral(";}") + Crlf + QStringLiteral("\\viewkind4\\uc1\\pard\\f0\\fs17 ");
    m_head = h;
}

void ChatDocument::append(const QString& rtf) {
    m_body += rtf;
}

QString ChatDocument::body() const {
    return m_body.mid(m_dropped);
}

QString ChatDocument::document() const {
    // The closing brace ends the group that the head's "{\rtf1" opens.
    return m_head + body() + Crlf + QStringLiteral("\\par }");
}

QString ChatDocument::bodyFrom(qint64 absolute) const {
    return bodyViewFrom(absolute).toString();
}

QStringView ChatDocument::bodyViewFrom(qint64 absolute) const {
    // Offsets before the body start are clamped to it: with m_base 1000 and m_dropped 50, absolute
    // 1020 reads from index 50 and absolute 1100 from index 100.
    const qint64 from = qMax(absolute, bodyStart()) - m_base;
    return QStringView(m_body).mid(qsizetype(from));
}

QStringView ChatDocument::lineEnd() {
    return LineEnd;
}

qsizetype ChatDocument::findLineEnd(QStringView text, qsizetype from) {
    return LineEndMatcher.indexIn(text, from);
}

bool ChatDocument::truncate() {
    if (bodyLength() <= TruncSize)
        return false;
    // The search starts at the live start, so each call drops exactly one line, through the end of
    // its first line end.
    const qsizetype at = LineEndMatcher.indexIn(m_body, m_dropped);
    if (at < 0)
        return false;
    m_dropped = at + LineEnd.size();
    // Cutting the front of a long string costs its whole length: do it once half is dead.
    if (m_dropped > 65536 && m_dropped > m_body.size() / 2) {
        // m_base takes what is removed, so bodyStart and every absolute offset stay the same after
        // the copy.
        m_body.remove(0, m_dropped);
        m_base += m_dropped;
        m_dropped = 0;
    }
    return true;
}

QString ChatDocument::lineRtf(quint8 color, const QString& text, bool changeLine) {
    // The space ends the \cf control word; the number is used as the RTF colour index as given,
    // and \cf0 returns to the default colour.
    QString out = QStringLiteral("\\cf") + QString::number(color) + QLatin1Char(' ') +
                  platform::ui::RtfWriter::escapeText(text) + QStringLiteral("\\cf0");
    if (changeLine)
        out += LineEnd;
    return out;
}

} // namespace telvora
