#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

namespace telvora {

// The ".ml" file of a received mail while it arrives: the header, then one line per body line
// received, each ended by CR LF.
//
// The file is its own resume point: the body lines it holds whole are the lines received. A
// line goes in with one write of the line and its line end, so a kill leaves it whole or not
// there; what a crash may leave after the last whole line (a line without its end, bytes that
// never reached the disk and read back as NULs) is not a line and is cut when the mail
// resumes. So the count named to the bot can never be ahead of the lines on disk, and no line
// is written twice, without a sync or a settings write per line.
class PartialMailFile {
public:
    // What a partial file holds: whether its header is whole (the signature first, an empty
    // line to end it), and how many whole body lines follow.
    struct Scan {
        bool usable = false;
        int lines = 0;
    };
    static Scan scan(const QString& path);

    PartialMailFile() = default;
    PartialMailFile(const PartialMailFile&) = delete;
    PartialMailFile& operator=(const PartialMailFile&) = delete;

    // Creates the file (emptying one of the same name) with the header lines, and keeps it open
    // for the body. False when it cannot be written (nothing stays open).
    bool create(const QString& path, const QStringList& header);
    // Waits until what was written is on the disk (before anything names the file as the mail
    // to resume, so a power cut cannot take its header away).
    bool sync();
    // Opens a partial file to go on after `lines` body lines; whatever follows them is cut
    // off. False (nothing open, nothing changed) when its header is not whole or it holds fewer
    // lines.
    bool resume(const QString& path, int lines);
    // Appends one body line with its line end in a single write.
    bool append(const QString& line);
    void close();

    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }
    // The whole file as it stands (for completing the mail).
    QByteArray content();

private:
    QFile m_file;
};

} // namespace telvora
