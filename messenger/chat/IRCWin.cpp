/*
 * Keeps the conversation as RTF in a ChatDocument and copies it into a rich text box piece by
 * piece. Each Add method appends to the document and then calls Refresh. Refresh updates the head,
 * gives the reader only the body text past m_shownEnd, scrolls to the end and may cut the oldest
 * line from the document. Line marks record the view's character count at each line end. A cut can
 * then be turned into a number of view characters, which showNewText removes from the top at the
 * next Refresh.
 */
#include "messenger/chat/IRCWin.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPixmap>
#include <QResizeEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTime>
#include <QUrl>

#include "messenger/chat/ChatMarkup.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RichTextBox.h"
#include "platform/ui/RtfWriter.h"
#include "platform/ui/ShellOpen.h"

namespace telvora {

namespace {

const QString Source = QStringLiteral("IRCWin");
// The paragraph break that AddBBText adds after a piece when ChangeLine is set.
const QString LineEnd = QStringLiteral("\\par\r\n");

// The control's own background shows as a one-pixel frame around the view (&HF3B5AF).
const QColor FrameColor(0xAF, 0xB5, 0xF3);

// Error 9, raised when the document's colour table does not take a colour.
MessengerError subscriptOutOfRange() {
    return MessengerError(9, QStringLiteral("Subscript out of range"), Source);
}

} // namespace

// The view and the reader are built in the first step and Reset runs in the second, so Reset and
// its Refresh find both in place.
IRCWin::IRCWin(MessengerContext& context, QWidget* parent) : QWidget(parent), m_context(context) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("UserControl_Initialize"));
    trap.step([&] {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, FrameColor);
        setPalette(p);
        RichTextBox1 = new platform::ui::RichTextBox(this);
        RichTextBox1->setFrameShape(QFrame::NoFrame);
        m_reader = std::make_unique<platform::ui::RtfReader>(RichTextBox1->document());
        connect(RichTextBox1, &platform::ui::RichTextBox::doubleClicked, this,
                [this] { RichTextBox1_DblClick(); });
        connect(RichTextBox1, &platform::ui::RichTextBox::mouseReleased, this,
                [this](Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
                    RichTextBox1_MouseUp(button, modifiers);
                });
    });
    trap.step([&] { Reset(); });
}

IRCWin::~IRCWin() = default;

void IRCWin::AddColor(quint32 ColorValue) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("AddColor"));
    trap.step([&] {
        // ChatDocument::AddColor returns false when the colour is not added, and that becomes
        // error 9.
        if (!m_doc.AddColor(ColorValue))
            throw subscriptOutOfRange();
    });
}

void IRCWin::Reset() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Reset"));
    trap.step([&] {
        m_doc.Reset();
        // The null checks let Reset run even when construction stopped before the view or the
        // reader existed.
        if (RichTextBox1)
            RichTextBox1->document()->clear();
        if (m_reader)
            m_reader->reset();
        // An empty m_shownHead makes the next showNewText read the head again and restart the
        // count. Setting m_shownEnd to the new body end keeps anything older from being read
        // again.
        m_shownHead.clear();
        m_lineMarks.clear();
        m_cutLength = 0;
        m_droppedBreaks = 0;
        m_shownEnd = m_doc.bodyEnd();
        m_pendingCut = 0;
    });
    trap.step([&] { Refresh(); });
}

void IRCWin::AddLine(quint8 Color, const QString& Text, bool ChangeLine) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("AddLine"));
    trap.step([&] { m_doc.append(ChatDocument::lineRtf(Color, Text, ChangeLine)); });
    trap.step([&] { Refresh(); });
}

void IRCWin::AddRTF(const QString& RTFScript) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("AddRTF"));
    trap.step([&] { m_doc.append(RTFScript); });
    trap.step([&] { Refresh(); });
}

void IRCWin::AddBBText(const QString& SrcBBText, bool ChangeLine, bool ReplaceSlash,
                       bool Emotions) {
    Q_UNUSED(ReplaceSlash);
    TrapScope trap(m_context.errorTrap(), QStringLiteral("AddBBText"));
    ChatMarkup::Rtf rtf;
    QString text;
    trap.step([&] {
        rtf = ChatMarkup::toRtf(SrcBBText);
        // Ignore goes on without the broken code.
        if (!rtf.complete)
            throw MessengerError(5, QStringLiteral("Invalid procedure call or argument"), Source);
    });
    // Emoticons are replaced before the closing groups and the line end are added, so the
    // replacement never touches those.
    trap.step([&] { text = Emotions ? m_context.emotions().ReplaceEmotion(rtf.text) : rtf.text; });
    trap.step([&] {
        text += rtf.closers;
        if (ChangeLine)
            text += LineEnd;
        // A space ends every piece, including one without a line end.
        text += QLatin1Char(' ');
        m_doc.append(text);
    });
    trap.step([&] { Refresh(); });
}

void IRCWin::AddPicture(const QPixmap& Picture) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("AddPicture"));
    trap.step([&] {
        // A null pixmap is refused with error 481 before anything is appended.
        if (Picture.isNull())
            throw MessengerError(481, QStringLiteral("Invalid picture"), Source);
        m_doc.append(platform::ui::RtfWriter::pictureGroup(Picture.toImage()));
    });
    trap.step([&] { Refresh(); });
}

void IRCWin::Refresh() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Refresh"));
    // The head is updated before new text is shown, so changed tables reach the reader first. The
    // cut comes last, so a line dropped in this call leaves the view only at the next Refresh.
    trap.step([&] {
        TrapScope head(m_context.errorTrap(), QStringLiteral("UpdateHead"));
        head.step([&] { m_doc.UpdateHead(); });
    });
    trap.step([&] { showNewText(); });
    trap.step([&] {
        // Moving the caret scrolls it into view as well. Text added where the caret stands
        // carries it along, so mostly it is at the end already and only the scrolling is left.
        const QTextCursor caret = RichTextBox1->textCursor();
        if (caret.atEnd() && !caret.hasSelection())
            RichTextBox1->ensureCursorVisible();
        else
            RichTextBox1->moveCursor(QTextCursor::End);
    });
    trap.step([&] {
        // When truncate() reports a cut, bodyStart() is the absolute offset just past the line end
        // that was cut.
        if (!m_doc.truncate())
            return;
        // How many characters of the view the cut stands for: the view counted them when it
        // read the line. Cuts take the line ends in order, so the cut's is the oldest mark.
        const qint64 end = m_doc.bodyStart();
        while (!m_lineMarks.empty() && m_lineMarks.front().end < end)
            m_lineMarks.pop_front();
        if (m_lineMarks.empty() || m_lineMarks.front().end != end)
            return; // never shown: nothing of it is in the view
        // Each length counts from the start of the view. Example: with marks (120, 40) and (250,
        // 95) and m_cutLength 0, a cut to 120 adds 40, and the next cut to 250 adds 95 - 40 = 55.
        m_pendingCut += m_lineMarks.front().length - m_cutLength;
        m_cutLength = m_lineMarks.front().length;
        m_lineMarks.pop_front();
    });
}

void IRCWin::showNewText() {
    QTextDocument* doc = RichTextBox1->document();
    const QString& head = m_doc.head();
    // First show after a reset: the head is read from scratch and m_cutLength starts at the count
    // the head alone gives, so the first cut counts body characters only.
    if (m_shownHead.isEmpty()) {
        m_reader->reset();
        m_reader->append(head);
        m_shownHead = head;
        m_shownFont = m_doc.FontName;
        m_lineMarks.clear();
        m_droppedBreaks = 0;
        m_cutLength = m_reader->length();
    } else if (head != m_shownHead) {
        // When the head changes, the reader only takes its tables; text already shown is not read
        // again.
        m_reader->takeTables(head);
        m_shownHead = head;
        if (m_doc.FontName != m_shownFont) {
            // The document has one font: text shown already takes the new one as well.
            m_shownFont = m_doc.FontName;
            QTextCursor all(doc);
            all.select(QTextCursor::Document);
            QTextCharFormat f;
            f.setFontFamilies({m_shownFont});
            all.mergeCharFormat(f);
        }
    }
    // Characters of lines cut at an earlier Refresh come off the top before new text is added, so
    // the view's counts stay in step with the stored marks.
    if (m_pendingCut > 0) {
        removeFromView(m_pendingCut);
        m_pendingCut = 0;
    }
    // The new text is read once; the line ends in it (also one that began in the text shown
    // before) are marked with the view's count at that point.
    const qint64 start = qMax(m_shownEnd, m_doc.bodyStart());
    const QStringView lineEnd = ChatDocument::lineEnd();
    // The search begins lineEnd.size() - 1 characters early, so a line end split between old and
    // new text is still found. Example: with start 100 and a line end 6 long, the search begins at
    // 95, and a line end at 97 gives the mark 95 + 2 + 6 - 100 = 3.
    const qint64 searchFrom = qMax(start - (lineEnd.size() - 1), m_doc.bodyStart());
    const QStringView tail = m_doc.bodyViewFrom(searchFrom);
    const QStringView fresh = tail.mid(start - searchFrom);
    std::vector<qsizetype> marks;
    for (qsizetype at = ChatDocument::findLineEnd(tail); at >= 0;
         at = ChatDocument::findLineEnd(tail, at + 1))
        marks.push_back(searchFrom + at + lineEnd.size() - start);
    std::vector<qsizetype> lengths(marks.size());
    // m_shownEnd is set before the empty check and before reading, so the same text is not read
    // again at the next Refresh, even after a failed read.
    m_shownEnd = m_doc.bodyEnd();
    if (fresh.isEmpty())
        return;
    // While reading, the reader fills lengths with the view's count at each mark.
    const bool read = m_reader->append(fresh, marks, lengths);
    for (size_t i = 0; i < marks.size(); ++i)
        m_lineMarks.push_back({start + marks[i], lengths[i] + m_droppedBreaks});
    // The marks are stored before the error is raised, so a partly read piece still keeps its line
    // ends for later cuts.
    if (!read) {
        throw MessengerError(380,
                             QStringLiteral("The text holds rich text that cannot be shown (") +
                                 m_reader->errorString() + QLatin1Char(')'),
                             Source);
    }
}

void IRCWin::removeFromView(qsizetype count) {
    QTextDocument* doc = RichTextBox1->document();
    const qsizetype shown = doc->characterCount() - 1; // the last paragraph's end is not text
    QTextCursor c(doc);
    // Inside an edit block the cursor does not look up its place in the layout at each move.
    c.beginEditBlock();
    c.setPosition(0);
    // A count at or past the view's size empties the view. If the count goes beyond the view and
    // the reader holds a pending break, that break is dropped and counted in m_droppedBreaks
    // instead of being removed from the view.
    if (count >= shown) {
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        if (count > shown && m_reader->hasPendingBreak()) {
            m_reader->dropPendingBreak();
            ++m_droppedBreaks;
        }
    } else {
        c.setPosition(int(count), QTextCursor::KeepAnchor);
    }
    c.removeSelectedText();
    c.endEditBlock();
}

void IRCWin::AddIRCLine(const QString& Text, quint8 ForeColor, quint8 BackColor) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("AddIRCLine"));
    QString line = Text;
    QString markup;
    trap.step([&] {
        // With TimeStamp on, the time goes before the text, for example "[09:05] hello".
        if (m_timeStamp)
            line = QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("HH:mm")) +
                   QStringLiteral("] ") + Text;
    });
    trap.step([&] { markup = ChatMarkup::fromIrc(line, ForeColor, BackColor); });
    // No line is added when the trap reports that building the markup was aborted.
    if (trap.aborted())
        return;
    // IRC lines always end their line and always get emoticon replacement.
    trap.step([&] { AddBBText(markup, true, true, true); });
}

int IRCWin::SelStart() const {
    return RichTextBox1->textCursor().position();
}

void IRCWin::setSelStart(int position) {
    QTextCursor c = RichTextBox1->textCursor();
    // The position is clamped to the document: -5 gives 0, and any value past the end gives
    // characterCount() - 1.
    c.setPosition(qBound(0, position, RichTextBox1->document()->characterCount() - 1));
    RichTextBox1->setTextCursor(c);
}

void IRCWin::RichTextBox1_DblClick() {
    runSilently(QStringLiteral("RichTextBox1_DblClick"), [&] {
        const QString t = RichTextBox1->toPlainText();
        const int p = RichTextBox1->textCursor().position();
        // A caret at 0 or past the text leaves no word to take.
        if (p <= 0 || p > t.size())
            return;
        // The word around the caret, ended by any white space.
        int start = p;
        while (start > 0 && !t.at(start - 1).isSpace())
            --start;
        int end = p;
        while (end < t.size() && !t.at(end).isSpace())
            ++end;
        QTextCursor c = RichTextBox1->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        RichTextBox1->setTextCursor(c);
        // processEvents lets the selection paint before the question is asked. The view may be
        // gone afterwards, and the QPointer then reads as null.
        QCoreApplication::processEvents();
        if (!RichTextBox1)
            return;
        const QString word = t.mid(start, end - start).trimmed();
        // Only words that begin with http: or ftp:, in any letter case, lead to the question.
        if (word.left(5).toUpper() == QLatin1String("HTTP:") ||
            word.left(4).toUpper() == QLatin1String("FTP:")) {
            platform::ui::PromptRequest question;
            question.icon = platform::ui::PromptIcon::Question;
            question.buttons = platform::ui::PromptButtons::YesNo;
            question.defaultAnswer = platform::ui::PromptAnswer::No;
            question.title = QStringLiteral("Open link");
            question.text = QStringLiteral("Do you really want to open the folow URL into a new "
                                           "web browser window?\r\n") +
                            word;
            question.parent = this;
            const auto answer = platform::ui::Prompts::ask(question).answer;
            if (answer == platform::ui::PromptAnswer::Yes &&
                !platform::ui::ShellOpen::open(QUrl(word, QUrl::StrictMode))) {
                platform::ui::Prompts::message(
                    QStringLiteral("Could not start a new instance of your web browser due to "
                                   "invalid shell32.dll version!"),
                    QStringLiteral("Link launcher"), platform::ui::PromptIcon::Critical,
                    platform::ui::PromptButtons::Ok, this);
                return; // the selection stays
            }
        }
        if (!RichTextBox1)
            return;
        // Otherwise the selection collapses to its start.
        QTextCursor after = RichTextBox1->textCursor();
        after.setPosition(after.selectionStart());
        RichTextBox1->setTextCursor(after);
    });
}

void IRCWin::RichTextBox1_MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift) {
    Q_UNUSED(Button);
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RichTextBox1_MouseUp"));
    trap.step([&] {
        QTextCursor c = RichTextBox1->textCursor();
        if (!c.hasSelection())
            return;
        QClipboard* clipboard = QApplication::clipboard();
        // The clipboard is emptied before either format is put on it.
        clipboard->clear();
        // Only Shift, Ctrl, Alt and Meta are looked at. Ctrl alone copies the selection's RTF, and
        // any other combination copies plain text.
        const auto held =
            Shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (held == Qt::ControlModifier) {
            auto* data = new QMimeData;
            data->setData(QStringLiteral("text/rtf"), RichTextBox1->selRTF().toUtf8());
            clipboard->setMimeData(data);
        } else {
            clipboard->setText(QTextDocumentFragment(c).toPlainText());
        }
        // Once copied, the selection collapses to its start.
        c.setPosition(c.selectionStart());
        RichTextBox1->setTextCursor(c);
    });
    // Raised in its own step, so it is raised even after a click with no selection.
    trap.step([&] { emit ReleaseFocus(); });
}

void IRCWin::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    TrapScope trap(m_context.errorTrap(), QStringLiteral("UserControl_Resize"));
    // One pixel is left on each side for the frame colour. qMax keeps the size from going negative
    // when the control is smaller than 2 pixels.
    trap.step(
        [&] { RichTextBox1->setGeometry(1, 1, qMax(0, width() - 2), qMax(0, height() - 2)); });
}

} // namespace telvora
