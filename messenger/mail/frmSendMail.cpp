/*
 * The compose window: a toolbar with Send, style, font, priority, RTF and expiration buttons above
 * the To and Subject boxes and a rich text body. StartSend prefills the window and shows it. The
 * browse picture opens the shared recipient picker beside the window, and the picker calls back
 * UserClick to add a nick. The style buttons follow the selection through RichTextBox1_SelChange,
 * and Send is enabled only while the body has text. sendClicked checks every recipient and the
 * body size before Generate writes one mail per recipient, then closes the window.
 */
#include "messenger/mail/frmSendMail.h"

#include <algorithm>
#include <optional>

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/modNickDecode.h"
#include "messenger/mail/MailCompose.h"
#include "messenger/mail/MailFiles.h"
#include "messenger/mail/MailIcons.h"
#include "messenger/mail/frmExpire.h"
#include "messenger/mail/frmSelectUser.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RtfReader.h"
#include "platform/ui/RtfWriter.h"

namespace telvora {

namespace ui = platform::ui;

namespace {

// Shared warning box for the send checks; sendClicked returns through it, so each check stops the
// send at the first failure.
void errorBox(const QString& text, QWidget* parent) {
    ui::Prompts::message(text, QStringLiteral("Error"), ui::PromptIcon::Warning,
                         ui::PromptButtons::Ok, parent);
}

// The character formats the selection is made of; the caret's format without a selection.
QList<QTextCharFormat> selectionFormats(const QTextEdit* edit) {
    const QTextCursor cursor = edit->textCursor();
    QList<QTextCharFormat> formats;
    if (cursor.hasSelection()) {
        const int start = cursor.selectionStart();
        const int end = cursor.selectionEnd();
        // Walks the blocks from the one holding the selection start. Each fragment overlapping
        // [start, end) adds its format, so a selection over one bold run and one plain run yields
        // two formats; repeats are not merged.
        for (QTextBlock block = edit->document()->findBlock(start);
             block.isValid() && block.position() < end; block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.position() + fragment.length() > start && fragment.position() < end)
                    formats << fragment.charFormat();
            }
        }
    }
    // This fallback means callers always get at least one format; the Font case relies on it when
    // it calls first().
    if (formats.isEmpty())
        formats << edit->currentCharFormat();
    return formats;
}

// Clicks on the browse picture.
class ClickFilter : public QObject {
public:
    ClickFilter(std::function<void()> click, QObject* parent)
        : QObject(parent), m_click(std::move(click)) {}
    // Only the button release triggers the click, and it is swallowed. Every other event goes on
    // to the label.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease) {
            m_click();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_click;
};

} // namespace

frmSendMail::frmSendMail(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_toolbar(new QToolBar(this)),
      m_text1(new QLineEdit(this)), m_text2(new QLineEdit(this)), m_image1(new QLabel(this)),
      m_body(new QTextEdit(this)) {
    setObjectName(QStringLiteral("frmSendMail"));
    setWindowTitle(QStringLiteral("Compose new message"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 420);

    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    struct Spec {
        int index;
        const char* text;
        bool check;
        const char* tip;
    };
    // Entries are listed in index order, with separators at 2, 6 and 8, so each action lands at
    // position index - 1 of m_buttons, which button(index) relies on.
    const Spec specs[] = {{Send, "Send", false, ""},
                          {2, nullptr, false, ""},
                          {Bold, "Bold", true, ""},
                          {Italic, "Italic", true, ""},
                          {Underline, "Underline", true, ""},
                          {6, nullptr, false, ""},
                          {Font, "Font", false, ""},
                          {8, nullptr, false, ""},
                          {Priority, "Priority", true, "High Priority"},
                          {RTF, "RTF", true, "Mail has an RTF format"},
                          {Expiration, "Expiration", true, ""}};
    for (const Spec& s : specs) {
        // addSeparator also returns an action, so separators keep their place in m_buttons; they
        // get no click handler.
        QAction* action =
            s.text ? m_toolbar->addAction(QString::fromLatin1(s.text)) : m_toolbar->addSeparator();
        action->setCheckable(s.check);
        action->setToolTip(QString::fromLatin1(s.tip));
        action->setObjectName(s.text ? QString::fromLatin1(s.text) : QString());
        const int index = s.index;
        if (s.text)
            connect(action, &QAction::triggered, this,
                    [this, index] { Toolbar1_ButtonClick(index); });
        m_buttons << action;
    }

    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setPixmap(MailIcons::browse());
    m_image1->setToolTip(QStringLiteral("Browse user..."));
    m_image1->setCursor(Qt::PointingHandCursor);
    // The filter is parented to this window, so it is deleted with it.
    m_image1->installEventFilter(new ClickFilter([this] { Image1_Click(); }, this));
    m_body->setObjectName(QStringLiteral("RichTextBox1"));
    // With rich text refused, pasted and dropped content arrives as plain text. Formatting comes
    // only from the toolbar and from an RTF template.
    m_body->setAcceptRichText(false);
    connect(m_body, &QTextEdit::textChanged, this, &frmSendMail::RichTextBox1_Change);
    connect(m_body, &QTextEdit::currentCharFormatChanged, this,
            &frmSendMail::RichTextBox1_SelChange);
    connect(m_body, &QTextEdit::selectionChanged, this, &frmSendMail::RichTextBox1_SelChange);

    auto* address = new QGridLayout;
    address->addWidget(new QLabel(QStringLiteral("Send To:"), this), 0, 0);
    address->addWidget(m_text1, 0, 1);
    address->addWidget(m_image1, 0, 2);
    address->addWidget(new QLabel(QStringLiteral("Subject:"), this), 1, 0);
    address->addWidget(m_text2, 1, 1, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_toolbar);
    layout->addLayout(address);
    layout->addWidget(m_body, 1);

    // Nothing to send yet.
    RichTextBox1_Change();

    // The default chooser runs the expiration dialog with the current hours and returns its
    // ExpireHours. Toolbar1_ButtonClick stores the result.
    chooseExpiry = [this](qint32 current) {
        frmExpire chooser(m_context, this);
        chooser.Display(current);
        return chooser.ExpireHours;
    };
}

// Numbering is 1-based; a separator's index returns that separator's action, and any index outside
// the list gives null.
QAction* frmSendMail::button(int index) const {
    return index >= 1 && index <= m_buttons.size() ? m_buttons.at(index - 1) : nullptr;
}

void frmSendMail::StartSend(const QString& ToUser, const QString& Template, bool TemplateRTF,
                            const QString& Subject) {
    // Each step is trapped on its own, so a template that fails to load still leaves the subject
    // set and the window shown.
    TrapScope trap(m_context.errorTrap(), QStringLiteral("StartSend"));
    trap.step([&] { m_text1->setText(modNickDecode::TruncNick(ToUser)); });
    trap.step([&] {
        if (Template.isEmpty())
            return;
        if (TemplateRTF)
            ui::RtfReader(m_body->document()).read(Template);
        else
            m_body->setPlainText(Template);
    });
    trap.step([&] { m_text2->setText(Subject); });
    trap.step([&] { show(); });
}

void frmSendMail::UserClick(const QString& Name) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("UserClick"));
    // addRecipient merges the picked name into whatever the To box already holds.
    trap.step([&] { m_text1->setText(MailCompose::addRecipient(m_text1->text(), Name)); });
}

void frmSendMail::Image1_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Image1_Click"));
    frmSelectUser* picker = nullptr;
    // instance replaces a picker that belongs to another window, so this window becomes the
    // picker's parent.
    trap.step([&] { picker = &frmSelectUser::instance(m_context, this); });
    if (!picker)
        return;
    trap.step([&] {
        // The picker is placed at the frame's right edge, at the same top, and pulled left if it
        // would cross the screen's right edge. Example: frame x 100 and width 520 give left 620;
        // with a picker 220 wide and screenRight 800, 840 > 800, so left becomes 580. right() + 1
        // is used because right() is inclusive. Without any screen, screenRight equals the
        // picker's own right edge, so nothing moves.
        const QRect frame = frameGeometry();
        int left = frame.x() + frame.width();
        const QScreen* s = screen() ? screen() : QApplication::primaryScreen();
        const int screenRight = s ? s->geometry().right() + 1 : left + picker->width();
        if (left + picker->frameGeometry().width() > screenRight)
            left = screenRight - picker->frameGeometry().width();
        picker->move(left, frame.y());
    });
    trap.step([&] { picker->Display(this); });
}

void frmSendMail::Toolbar1_ButtonClick(int index) {
    QAction* action = button(index);
    if (!action)
        return;
    // Errors outside Generate end the click's handling silently.
    runSilently(QStringLiteral("Toolbar1_ButtonClick"), [&] {
        // The checkable buttons have already toggled when triggered fires, so each case reads the
        // new checked state.
        switch (index) {
        case Send:
            // Nothing goes while the button is off (an empty body), however it was pressed.
            if (action->isEnabled())
                sendClicked();
            break;
        case Bold:
            m_body->setFontWeight(action->isChecked() ? QFont::Bold : QFont::Normal);
            break;
        case Italic:
            m_body->setFontItalic(action->isChecked());
            break;
        case Underline:
            m_body->setFontUnderline(action->isChecked());
            break;
        // The font dialog opens only when every part of the selection has the same font and
        // colour. For example, a selection half bold and half plain gives two formats that differ,
        // and the click does nothing.
        case Font: {
            // A selection of mixed fonts or colours cannot fill the dialog: nothing further.
            const QList<QTextCharFormat> formats = selectionFormats(m_body);
            const QTextCharFormat& first = formats.first();
            const bool uniform =
                std::all_of(formats.cbegin(), formats.cend(), [&first](const QTextCharFormat& f) {
                    return f.font() == first.font() && f.foreground() == first.foreground();
                });
            if (!uniform)
                break;
            // An empty optional means the dialog was cancelled, so the format is left alone.
            const std::optional<QFont> font = ui::Prompts::font(first.font(), this);
            if (!font)
                break;
            QTextCharFormat chosen;
            chosen.setFont(*font);
            // This merges the font into the selection, or into the caret's format for the next
            // typed text when nothing is selected.
            m_body->mergeCurrentCharFormat(chosen);
            break;
        }
        case RTF:
            // Checking RTF only warns; the body's format is decided at send time by bodyText.
            if (action->isChecked())
                ui::Prompts::message(
                    QStringLiteral("Information: Use this option ONLY when sending a small "
                                   "text! Mails are transfered using a low-bandwidth protocol, "
                                   "which means that ") +
                        QStringLiteral("data are transfered with about 100 Bytes per second. If "
                                       "you enable RTF message format you will extend the size "
                                       "of it, and delay even more ") +
                        QStringLiteral("the transmittion/reception"),
                    QStringLiteral("RTF Format"), ui::PromptIcon::Information,
                    ui::PromptButtons::Ok, this);
            break;
        case Expiration:
            if (chooseExpiry)
                m_expiry = chooseExpiry(m_expiry);
            // The button shows the stored hours, not the click: a chooser that returns 0 unchecks
            // it, and any other value checks it.
            action->setChecked(m_expiry != 0);
            break;
        default:
            break;
        }
    });
}

QString frmSendMail::bodyText() const {
    // With RTF checked, the whole document is written as RTF behind an "RTF:" prefix; otherwise
    // the plain text is sent and the formatting is lost.
    if (button(RTF)->isChecked()) {
        QTextCursor all(m_body->document());
        all.select(QTextCursor::Document);
        return QStringLiteral("RTF:") + ui::RtfWriter::selection(all);
    }
    return m_body->toPlainText();
}

void frmSendMail::sendClicked() {
    if (m_text1->text().isEmpty())
        return errorBox(QStringLiteral("Please select at least one user to send the message to!"),
                        this);
    // A subject of blanks is none: the service's line would carry nothing after the mail id.
    if (m_text2->text().trimmed().isEmpty())
        return errorBox(QStringLiteral("Message MUST have a subject!"), this);
    // Nicks are checked and sent exactly as recipients() splits them from the To text.
    const QStringList recipients = MailCompose::recipients(m_text1->text());
    // Every mail is checked before the first is written: a send goes whole or not at all.
    const QString body = bodyText();
    // The body is encoded once. Its chunk count feeds each recipient's header check and the
    // overall size limit.
    const int chunks = int(MailFiles::encodeBody(body).size());
    for (const QString& nick : recipients) {
        if (!MailCompose::isValidNick(nick))
            return errorBox(QStringLiteral("\"%1\" is not a valid nickname!").arg(nick), this);
        MailCompose::Draft draft{nick, button(Priority)->isChecked(), m_text2->text(), m_expiry,
                                 QString()};
        if (!MailCompose::headerFits(MailCompose::header(draft, chunks),
                                     m_context.services().ircLineCount))
            return errorBox(QStringLiteral("The subject is too long, please shorten it!"), this);
    }
    // The chunk limit is checked after the per-recipient checks, so a bad nick or a long subject
    // is reported first.
    if (chunks > 32767)
        return errorBox(QStringLiteral("The message is too long!"), this);
    // Every check has passed here, so each recipient gets a mail; a failure inside Generate is
    // trapped per recipient and does not stop the others.
    for (const QString& nick : recipients)
        Generate(nick);
    close();
}

// The priority, subject, expiry and body are read again from the window for each call, so every
// recipient gets the same mail.
void frmSendMail::Generate(const QString& Recipient) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Generate"));
    trap.step([&] {
        MailCompose::generate(m_context,
                              {modNickDecode::TruncNick(Recipient), button(Priority)->isChecked(),
                               m_text2->text(), m_expiry, bodyText()});
    });
}

// Send follows the body's plain text; it also runs once from the constructor, so an empty window
// starts with Send off.
void frmSendMail::RichTextBox1_Change() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RichTextBox1_Change"));
    trap.step([&] { button(Send)->setEnabled(!m_body->toPlainText().isEmpty()); });
}

void frmSendMail::RichTextBox1_SelChange() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RichTextBox1_SelChange"));
    trap.step([&] {
        // Pressed only when the whole selection has the style.
        const QList<QTextCharFormat> formats = selectionFormats(m_body);
        const auto all = [&formats](auto has) {
            return std::all_of(formats.cbegin(), formats.cend(), has);
        };
        button(Bold)->setChecked(
            all([](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; }));
        button(Italic)->setChecked(all([](const QTextCharFormat& f) { return f.fontItalic(); }));
        button(Underline)->setChecked(
            all([](const QTextCharFormat& f) { return f.fontUnderline(); }));
    });
}

} // namespace telvora
