// A line of IRC text on its way into a chat view: IRC codes to chat markup, markup to RTF in the
// view's document, the document read into the view. The markup is always whole, the document
// always reads, and the view shows every character of the line that is not a formatting code or
// a colour number, in order, and nothing that was not in the line.
//
// Input: the fore and back colour bytes, then the line as UTF-8.
#include "FuzzCheck.h"
#include "messenger/chat/ChatDocument.h"
#include "messenger/chat/ChatMarkup.h"
#include "platform/ui/RtfReader.h"

#include <cstddef>
#include <cstdint>

#include <QTextDocument>

using platform::ui::RtfReader;
using telvora::ChatDocument;
using telvora::ChatMarkup;

namespace {

// What no check can pin down (codes, colour numbers, and what the view turns into line ends
// and blanks) goes; what is left must match.
QString comparable(const QString& text) {
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 32 || c.isDigit() || u == ',' || u == 0x2028 || u == 0x2029 || u == 0xFFFC)
            continue;
        out += u == 0xA0 ? QChar(u' ') : c;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const quint8 fore = data[0] % 18;
    const quint8 back = data[1] % 18;
    const QString line =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const QString markup = ChatMarkup::fromIrc(line, fore, back);
    const ChatMarkup::Rtf rtf = ChatMarkup::toRtf(markup);
    FUZZ_CHECK(rtf.complete, "the markup of an IRC line lacks an argument: " + fuzz::show(markup));

    ChatDocument document;
    document.Reset();
    document.UpdateHead();
    // As the view adds a line.
    document.append(rtf.text + rtf.closers + QStringLiteral("\\par\r\n "));
    QTextDocument view;
    RtfReader reader(&view);
    FUZZ_CHECK(reader.read(document.document()),
               "the view refuses the line's document: " + reader.errorString());
    const QString shown = comparable(view.toPlainText());
    // The view puts a blank at the start of the paragraph after each line.
    const QString expected = comparable(line) + QLatin1Char(' ');
    FUZZ_CHECK(shown == expected,
               "shown '" + fuzz::show(shown) + "' for '" + fuzz::show(expected) + "'");
    return 0;
}
