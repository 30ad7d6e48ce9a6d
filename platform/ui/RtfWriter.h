#pragma once

#include <QString>

class QImage;
class QTextCursor;

namespace platform::ui {

// Writes RTF of the kind RtfReader reads: text escapes, a selected passage as a whole document
// (for the clipboard), and picture groups.
class RtfWriter {
public:
    // Text made safe for an RTF body: a backslash before every backslash and brace, characters
    // of the Greek code page beyond ASCII as \'hh, any other character as \uN with "?" for
    // readers that do not know it.
    static QString escapeText(const QString& text);
    // The same, added to `out`.
    static void appendEscaped(QString& out, QStringView text);

    // The selection of `cursor` as a whole RTF document: its fonts, colours, bold, italic,
    // underline, strike-through, paragraphs and pictures.
    static QString selection(const QTextCursor& cursor);

    // A picture group "{\pict\pngblip...}" holding the image as PNG, shown at the given size in
    // pixels (the image's own size when not given).
    static QString pictureGroup(const QImage& image, int width = 0, int height = 0);
};

} // namespace platform::ui
