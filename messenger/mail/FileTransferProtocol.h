#pragma once

#include <optional>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QAbstractSocket;

namespace telvora {

class SettingsStore;

// One unit of the file transfer conversation: a command letter and its argument (the bytes
// between the letter and the terminator). Blocks travel as raw file bytes.
struct FileTransferFrame {
    char letter = 0;
    QByteArray argument;
};

// The wire format of the peer-to-peer file transfer, shared by the receiver and the sender.
//
// A frame is a command letter, its argument and the five terminator bytes 01 3A 2E 3A 01; there
// is no length field and no escaping, so a frame ends at the first terminator after its start.
// The conversation is stop and wait: the receiver asks for each block by its 1-based position
// and the sender answers with exactly one block. Sizes and positions are signed 32-bit, so a
// file may hold at most MaxFileSize bytes.
//
// Everything here is plain code without sockets, so both sides and the fuzz target share it.
namespace FileTransferProtocol {

// The receiver's port and the setting keys (section "Settings") that move it and the local
// address both sides bind to (empty: any address).
constexpr quint16 DefaultPort = 37182;
QString portKey();
QString bindAddressKey();
// The block size the member chose (Settings\PackageSplit, default 1024), held between 1 and
// MaxBlockSize so a damaged value can neither stall nor flood the conversation.
int blockSize(const SettingsStore& settings);
quint16 port(const SettingsStore& settings);
// The local address to bind to; empty when any will do (also when the setting is no address).
QString bindAddress(const SettingsStore& settings);
// Binds `socket` to the configured local address before it connects; true when nothing is
// configured or the bind worked.
bool bindLocal(QAbstractSocket& socket, const SettingsStore& settings);

constexpr char Terminator[] = {'\x01', ':', '.', ':', '\x01'};
constexpr int TerminatorSize = 5;
constexpr qint32 MaxFileSize = 2147483646;
constexpr int MaxBlockSize = 65536;
// The longest frame a side keeps waiting for; a peer that sends more without a terminator is
// not speaking this protocol.
constexpr int MaxFrameSize = MaxBlockSize + 1024;
// The most one read of a side takes from its connection.
constexpr int ReadSize = 65536;

// The bytes of one frame ready to send.
QByteArray frame(char letter, const QByteArray& argument = {});
// C: the offer of `count` files from `nick`.
QByteArray offer(const QString& nick, qint32 count);
// S: a file of `size` bytes named `name` starts.
QByteArray fileStart(qint64 size, const QString& name);
// G: send the block that starts at `position`.
QByteArray request(qint64 position);

// The offer's nick and file count. Nullopt when the argument has no blank or the count is not a
// number from 1 up.
struct Offer {
    QString nick;
    qint32 count = 0;
};
std::optional<Offer> parseOffer(const QByteArray& argument);
// The announced file's size and name. Nullopt when the argument has no blank, the size is not a
// plain decimal number or lies beyond MaxFileSize.
struct FileStart {
    qint32 size = 0;
    QString name;
};
std::optional<FileStart> parseFileStart(const QByteArray& argument);
// A plain decimal number from `min` to `max` (digits only, no sign, blank or leading zero);
// nullopt otherwise.
std::optional<qint64> parseNumber(const QByteArray& text, qint64 min, qint64 max);

// Text in frames: UTF-8 when it is valid, else the Windows code page older peers use.
QString decodeText(const QByteArray& bytes);

// Where the first terminator at or after `from` starts in `size` bytes at `data`; -1 when none.
qsizetype findTerminator(const char* data, qsizetype size, qsizetype from = 0);

// How many of the `available` bytes at `data` may go into one block so that the receiver finds
// the frame's end exactly after them: a block never holds the terminator and never ends with
// bytes that, together with the terminator after them, would form one earlier. Between 1 and
// `available` (0 only when nothing is available).
qsizetype safeBlockLength(const char* data, qsizetype available);

} // namespace FileTransferProtocol

// Cuts the incoming byte stream into frames. Bytes are appended as they arrive (or read straight
// into room() and counted by commit()); complete frames are taken one at a time, in order; an
// incomplete frame stays until its terminator has arrived. A stream that runs past MaxFrameSize
// without a terminator is refused (overflowed()), and the reader then takes nothing more.
class FileTransferFrameReader {
public:
    // Appends arrived bytes; false once the reader has overflowed.
    bool append(QByteArrayView bytes);
    // Room for `size` more bytes behind those buffered, for a read straight into the reader; it
    // holds until the next call of the reader.
    char* room(qsizetype size);
    // Counts `size` bytes that were written at room(); false once the reader has overflowed.
    bool commit(qsizetype size);
    // Takes the next complete frame off the front. False when none is complete. A frame without
    // any byte (a terminator right after the last) is skipped.
    bool next(FileTransferFrame& frame);
    // Whether a complete frame waits.
    bool hasFrame() const;
    bool overflowed() const { return m_overflowed; }
    void clear();
    qsizetype buffered() const { return m_end - m_start; }

private:
    QByteArray m_buffer;              // bytes up to m_end arrived; the rest is room
    qsizetype m_end = 0;              //
    qsizetype m_start = 0;            // bytes before this were taken already
    mutable qsizetype m_searched = 0; // no terminator starts before this
    mutable qsizetype m_found = -1;   // where the next frame's terminator starts, when known
    bool m_overflowed = false;
};

} // namespace telvora
