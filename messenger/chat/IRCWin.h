#pragma once

#include <deque>
#include <memory>

#include <QPointer>
#include <QString>
#include <QWidget>

#include "messenger/chat/ChatDocument.h"
#include "platform/ui/RichTextBox.h"
#include "platform/ui/RtfReader.h"

class QPixmap;

namespace telvora {

class MessengerContext;

// The chat view of the private, channel and message-of-the-day windows. It keeps the whole
// conversation as an RTF document (ChatDocument) and shows it in a rich text box; each new piece
// is read on its own and added at the end of the view, so a line never costs a reading of the
// whole conversation. Once the body is longer than TruncSize, every Refresh drops the oldest
// line, and the view loses it at the following Refresh.
class IRCWin : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString FontName READ FontName WRITE setFontName)
    Q_PROPERTY(qint32 TruncSize READ TruncSize WRITE setTruncSize)
    Q_PROPERTY(bool TimeStamp READ TimeStamp WRITE setTimeStamp)
    Q_PROPERTY(int SelStart READ SelStart WRITE setSelStart)

public:
    explicit IRCWin(MessengerContext& context, QWidget* parent = nullptr);
    ~IRCWin() override;

    QString FontName() const { return m_doc.FontName; }
    void setFontName(const QString& name) { m_doc.FontName = name; }
    qint32 TruncSize() const { return m_doc.TruncSize; }
    void setTruncSize(qint32 size) { m_doc.TruncSize = size; }
    // Puts the time before each line of AddIRCLine.
    bool TimeStamp() const { return m_timeStamp; }
    void setTimeStamp(bool on) { m_timeStamp = on; }

    // Adds a colour (&HBBGGRR) to the colour table; its RTF index is the count before + 1.
    void AddColor(quint32 ColorValue);
    // Empties the document and sets the defaults.
    void Reset();
    // One piece of plain text in RTF colour index `Color`, a paragraph break after it when
    // `ChangeLine` is true.
    void AddLine(quint8 Color, const QString& Text, bool ChangeLine);
    // RTF appended to the body unchanged.
    void AddRTF(const QString& RTFScript);
    // Chat markup appended as RTF; `Emotions` replaces emoticon codes; `ReplaceSlash` has no
    // effect.
    void AddBBText(const QString& SrcBBText, bool ChangeLine, bool ReplaceSlash, bool Emotions);
    void AddPicture(const QPixmap& Picture);
    // Shows what is new, moves the caret to the end and drops the oldest line when the body is
    // over the limit.
    void Refresh();
    // One line of IRC text in the line's ColorByte colours.
    void AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor);

    int SelStart() const;
    void setSelStart(int position);

    // The whole document as the view shows it: head, body, CR LF and "\par }".
    QString documentRtf() const { return m_doc.document(); }
    const ChatDocument& document() const { return m_doc; }
    platform::ui::RichTextBox* view() const { return RichTextBox1; }

    // Double-click in the view: offers to open the web address under the caret.
    void RichTextBox1_DblClick();
    // Mouse-up in the view: copies a selection (as RTF when only Ctrl is held), then raises
    // ReleaseFocus.
    void RichTextBox1_MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift);

signals:
    void ReleaseFocus();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showNewText();
    void removeFromView(qsizetype count);

    MessengerContext& m_context;
    ChatDocument m_doc;
    bool m_timeStamp = false;
    QPointer<platform::ui::RichTextBox> RichTextBox1;

    // What the view shows of m_doc.
    std::unique_ptr<platform::ui::RtfReader> m_reader;
    // Where the body's line ends stand (absolute offsets) and how many characters the view
    // held up to each, as the reader counted them when it showed them: a cut through a line end
    // then tells how much of the view goes without reading the cut text again.
    struct LineMark {
        qint64 end;
        qsizetype length;
    };
    std::deque<LineMark> m_lineMarks;
    qsizetype m_cutLength = 0;     // the count up to the last cut
    qsizetype m_droppedBreaks = 0; // breaks the reader forgot; counts stay as they were read
    QString m_shownHead;
    QString m_shownFont;
    qint64 m_shownEnd = 0;
    qsizetype m_pendingCut = 0; // view characters of lines cut from the body, gone next Refresh
};

} // namespace telvora
