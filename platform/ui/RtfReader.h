#pragma once

#include <memory>
#include <span>

#include <QString>

class QTextDocument;

namespace platform::ui {

// Reads the small part of RTF that our chat views write (groups, escapes, \'hh, \uN, \par,
// font and colour tables, bold, italic, underline, strike-through, colours, PNG and JPEG
// pictures) into a QTextDocument. Anything else is skipped: embedded objects and field
// instructions are never run, only a field's shown result is kept. Input that breaks the
// rules is reported and skipped; reading never goes past the limits on nesting and pictures.
class RtfReader {
public:
    // Without a document the reader only counts what it would add.
    explicit RtfReader(QTextDocument* document = nullptr);
    ~RtfReader();
    RtfReader(const RtfReader&) = delete;
    RtfReader& operator=(const RtfReader&) = delete;

    // Replaces the document's content with one whole RTF document.
    bool read(const QString& rtf);

    // Piece by piece: forgets the state (not the document's content); the next piece starts a
    // new RTF document, which is added at the end of the document.
    void reset();
    // Goes on where the last piece ended. The document's outer group stays open between pieces,
    // so a closing brace too many is reported and skipped instead of ending the document.
    bool append(QStringView rtf);
    // The same, and for each offset of `marks` (ascending, within `rtf`) the length() as it
    // stood once the reading had reached that offset goes to `lengths`: a reading split at
    // those offsets would have given the same.
    bool append(QStringView rtf, std::span<const qsizetype> marks, std::span<qsizetype> lengths);
    // Takes the font and colour tables of another document head, keeping the state of the text
    // read so far (a view whose head changed goes on without reading its text again).
    bool takeTables(const QString& head);

    // Characters added since the last reset, a paragraph break waiting for text counted too.
    qsizetype length() const;
    bool hasPendingBreak() const;
    // Open groups, the document's outer group included.
    int depth() const;
    // Whether text that came next would be shown, not dropped or read as a table, a picture or
    // raw bytes.
    bool readingText() const;
    // Forgets a paragraph break that waits for text (its paragraph was removed by the owner).
    void dropPendingBreak();

    // Why the last call returned false.
    QString errorString() const;

    // Limits that keep hostile input small.
    static constexpr int kMaxDepth = 64;
    static constexpr qsizetype kMaxPictureBytes = 8 * 1024 * 1024;
    static constexpr int kMaxPictureSide = 4096;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform::ui
