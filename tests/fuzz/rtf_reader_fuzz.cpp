// The RTF reader (chat views, the clipboard): any text is read within its limits, and what the
// writer makes of the document it read reads back to the same text (parse -> create -> parse).
#include "FuzzCheck.h"
#include "platform/ui/RtfReader.h"
#include "platform/ui/RtfWriter.h"

#include <cstddef>
#include <cstdint>

#include <QTextCursor>
#include <QTextDocument>

using platform::ui::RtfReader;
using platform::ui::RtfWriter;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString rtf = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument first;
    RtfReader reader(&first);
    const bool read = reader.read(rtf);
    FUZZ_CHECK(reader.depth() <= RtfReader::kMaxDepth || !read,
               "nesting beyond the limit was not reported");

    // The counting reader sees the same amount of text as the one that fills a document.
    RtfReader counter;
    counter.read(rtf);
    FUZZ_CHECK(counter.length() == reader.length(), "counting and reading disagree");

    QTextCursor all(&first);
    all.select(QTextCursor::Document);
    const QString written = RtfWriter::selection(all);
    QTextDocument second;
    RtfReader again(&second);
    FUZZ_CHECK(again.read(written), "the writer's own RTF is refused: " + again.errorString());
    FUZZ_CHECK(second.toPlainText() == first.toPlainText(),
               "read -> write -> read changed the text:\n" + fuzz::show(first.toPlainText()) +
                   "\n" + fuzz::show(second.toPlainText()));
    return 0;
}
