#pragma once

#include <QByteArray>
#include <QString>

namespace telvora {

// The IRC control's receive buffer: socket bytes in, one text line out at a time.
// Every LF is dropped and every CR ends a line, so CR LF, a bare CR and a split line end all
// behave alike. Lines are decoded as UTF-8, or as Windows-1253 when they are not valid UTF-8.
// A line that grows past MaxLineBytes without an end is thrown away up to its end, so a peer
// that never ends a line cannot make the buffer grow without bound.
class IRCReceiveBuffer {
public:
    static constexpr qsizetype MaxLineBytes = 64 * 1024;

    void append(const QByteArray& bytes);
    // True when a whole line is waiting.
    bool hasLine() const;
    // Cuts the first whole line off the buffer; a null string when there is none.
    QString takeLine();
    void clear();

    bool isEmpty() const { return size() == 0; }
    // Bytes held that are not yet taken.
    qsizetype size() const { return m_bytes.size() - m_pos; }

    static QString decode(const QByteArray& line);

private:
    QByteArray m_bytes;
    // Start of the first line not yet taken.
    qsizetype m_pos = 0;
    // Bytes of the current over-long line still to be thrown away up to its CR.
    bool m_discarding = false;
};

} // namespace telvora
