#pragma once

#include <deque>
#include <set>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace telvora {

// The IRC control's receive buffer: socket bytes in, one text line out at a time.
// Every LF is dropped and every CR ends a line, so CR LF, a bare CR and a split line end all
// behave alike. Lines are decoded as UTF-8, or as Windows-1253 when they are not valid UTF-8;
// a line the server cut inside a character stays UTF-8 (TextCodec::decodeIrcLine), also when the
// server marks the cut with "[CUT]" after it, as ngircd does.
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
    // PINGs that should be answered now, ahead of their turn, decoded, in order: those among
    // the lines that arrived since the last call with at least `backlog` whole lines waiting
    // before them. The others are remembered; waitingPings() hands them out later. Every line
    // stays in the buffer for its turn; takenLineWasAnswered() then tells whether its PONG is
    // out already.
    QStringList pingsToAnswer(qsizetype backlog);
    // Every PING still waiting for its turn that was not handed out yet.
    QStringList waitingPings();
    bool takenLineWasAnswered() const { return m_takenAnswered; }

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
    // Whole lines before this were looked at for PINGs.
    qsizetype m_scanned = 0;
    // Whole lines looked at and not taken yet.
    qsizetype m_waiting = 0;
    // Where m_bytes starts in the whole stream: PINGs are remembered by their place in it.
    qint64 m_base = 0;
    struct Ping {
        qint64 at;
        QString text;
    };
    // PINGs looked at and not handed out, in order; and the places of those handed out.
    std::deque<Ping> m_unanswered;
    std::set<qint64> m_answered;
    bool m_takenAnswered = false;
};

} // namespace telvora
