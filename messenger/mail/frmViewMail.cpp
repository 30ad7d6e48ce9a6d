#include "messenger/mail/frmViewMail.h"

#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/mail/MailFiles.h"
#include "messenger/mail/MailIcons.h"
#include "messenger/mail/MailListing.h"
#include "messenger/mail/MailReader.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/RichTextBox.h"

namespace telvora {

namespace ui = platform::ui;

frmViewMail::frmViewMail(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_text1(new QLineEdit(this)),
      m_text2(new QLineEdit(this)), m_image1(new QLabel(this)), m_label3(new QLabel(this)),
      m_body(new ui::RichTextBox(this)) {
    setObjectName(QStringLiteral("frmViewMail"));
    setWindowTitle(QStringLiteral("View Message"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 400);

    auto* reply = new QPushButton(QStringLiteral("Reply"), this);
    reply->setObjectName(QStringLiteral("pic0"));
    auto* erase = new QPushButton(QStringLiteral("Erase"), this);
    erase->setObjectName(QStringLiteral("pic1"));
    connect(reply, &QPushButton::clicked, this, [this] { pic_Click(0); });
    connect(erase, &QPushButton::clicked, this, [this] { pic_Click(1); });
    for (QLineEdit* box : {m_text1, m_text2})
        box->setReadOnly(true);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text2->setObjectName(QStringLiteral("Text2"));
    m_image1->setPixmap(MailIcons::urgent());
    m_label3->setText(QStringLiteral("This mail is urgent"));
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_image1->hide();
    m_label3->hide();
    m_body->setObjectName(QStringLiteral("RichTextBox1"));

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("From user:"), this), 0, 0);
    fields->addWidget(m_text1, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Subject:"), this), 1, 0);
    fields->addWidget(m_text2, 1, 1);
    auto* band = new QHBoxLayout;
    band->addWidget(reply);
    band->addWidget(erase);
    band->addLayout(fields, 1);
    auto* line1 = new QFrame(this);
    line1->setFrameShape(QFrame::HLine);
    auto* urgentRow = new QHBoxLayout;
    urgentRow->addWidget(m_image1);
    urgentRow->addWidget(m_label3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(band);
    layout->addWidget(line1);
    layout->addLayout(urgentRow);
    layout->addWidget(m_body, 1);
}

bool frmViewMail::urgentShown() const {
    return !m_label3->isHidden();
}

void frmViewMail::DisplayFile(const QString& Filename) {
    // Only a complete received mail of Mail/ is ever opened: the name may come from a popup
    // click, that is from outside.
    if (!MailFiles::isReceivedName(Filename))
        return unload();
    m_mailPath = m_context.path(QStringLiteral("Mail/") + Filename);
    // Erased since the popup or the row asking for it was made: nothing to show, no error to
    // report, and the list no longer offers it.
    if (!QFile::exists(m_mailPath)) {
        MessengerServices::run(m_context.services().RefreshMailList);
        return unload();
    }
    TrapScope trap(m_context.errorTrap(), QStringLiteral("DisplayFile"));
    MailReader::Mail mail;
    bool read = false;
    trap.step([&] {
        mail = MailReader::openAndMark(m_mailPath);
        read = true;
    });
    if (!read || !mail.isMail)
        return unload();
    m_wasRead = mail.wasRead;
    trap.step([&] {
        m_text1->setText(mail.from);
        m_text2->setText(mail.subject);
        m_image1->setVisible(mail.urgent);
        m_label3->setVisible(mail.urgent);
    });
    trap.step([&] {
        // A peer's text is never read as markup: plain text as it is, rich text only through
        // our own reader, which keeps formatting and pictures and runs nothing.
        if (mail.rtf)
            m_body->setTextRTF(mail.body);
        else
            m_body->setPlainText(mail.body);
    });
    trap.step([&] {
        setWindowIcon(
            MailIcons::listIcon(mail.wasRead ? MailListing::IconRead : MailListing::IconUnread));
    });
    trap.step([&] { setWindowTitle(MailReader::caption(mail)); });
    trap.step([&] { show(); });
}

void frmViewMail::pic_Click(int Index) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("pic_Click"));
    if (Index == 0) {
        trap.step([&] {
            MessengerServices::run(m_context.services().StartSend,
                                   MailReader::replyRecipient(m_text1->text()),
                                   MailReader::replyBody(windowTitle(), m_body->toPlainText()),
                                   false, MailReader::replySubject(m_text2->text()));
        });
        trap.step([&] { unload(); });
        return;
    }
    if (Index != 1)
        return;
    trap.step([&] {
        if (ui::Prompts::message(QStringLiteral("Do you really want to erase this message?"),
                                 QStringLiteral("Erase"), ui::PromptIcon::Warning,
                                 ui::PromptButtons::YesNo, this) != ui::PromptAnswer::Yes)
            return;
        if (!QFile::remove(m_mailPath))
            throw MessengerError(53, QStringLiteral("File not found"));
        // The Messages page drops the row, as its own delete does.
        MessengerServices::run(m_context.services().RefreshMailList);
        unload();
    });
}

void frmViewMail::unload() {
    hide();
    close();
    // A viewer that never showed is not closed by close(): it goes all the same.
    deleteLater();
}

} // namespace telvora
