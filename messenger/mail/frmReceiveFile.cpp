#include "messenger/mail/frmReceiveFile.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "messenger/core/modTopMost.h"
#include "messenger/mail/TransferProgressView.h"
#include "platform/ui/WindowFront.h"

namespace telvora {

frmReceiveFile::frmReceiveFile(MessengerContext& context, QWidget* parent)
    : TransferWindow(QStringLiteral("frmReceiveFile"), QStringLiteral("File Reception"),
                     QStringLiteral("Accept"), parent),
      m_receiver(context) {
    // The offer's question takes the progress area's place until the member answers.
    m_pages = new QStackedWidget(this);
    m_picture1 = new QWidget(m_pages);
    m_picture1->setObjectName(QStringLiteral("Picture1"));
    auto* question = new QVBoxLayout(m_picture1);
    question->setContentsMargins(0, 0, 0, 0);
    m_label6 = new QLabel(
        QStringLiteral("User ... is sending you one or more files. If you want to receive them, "
                       "click on the accept button, or else, click on the abort button to cancel "
                       "the reception. You can press any time the abort button, to stop the "
                       "reception."),
        m_picture1);
    m_label6->setObjectName(QStringLiteral("Label6"));
    m_label6->setTextFormat(Qt::PlainText);
    m_label6->setWordWrap(true);
    m_label6->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    question->addWidget(m_label6);
    m_pages->addWidget(progress());
    m_pages->addWidget(m_picture1);
    setArea(m_pages);
    Command2()->setDefault(true);

    connect(Command2(), &QPushButton::clicked, this, [this] { m_receiver.Command2_Click(); });
    connect(Command1(), &QPushButton::clicked, this, [this] { m_receiver.Command1_Click(); });
    connect(&m_receiver, &FileReceiver::displayChanged, this, [this] {
        // Showing and hiding are not put off.
        if (m_receiver.display().visible != isVisible() ||
            m_receiver.display().offerShown != (m_pages->currentWidget() == m_picture1))
            refresh();
        else
            refreshSoon();
    });
    refresh();
    m_receiver.Form_Load();
}

frmReceiveFile::~frmReceiveFile() {
    m_receiver.disconnect(this);
    m_receiver.unload();
}

void frmReceiveFile::refresh() {
    const FileReceiver::Display& d = m_receiver.display();
    m_pages->setCurrentWidget(d.offerShown ? m_picture1 : static_cast<QWidget*>(progress()));
    m_label6->setText(d.offerText);
    Command2()->setVisible(d.offerShown);
    Command2()->setEnabled(d.acceptEnabled);
    Command1()->setEnabled(d.abortEnabled);
    showProgress(d);
    if (d.topMost != m_topMost) {
        m_topMost = d.topMost;
        modTopMost::SetTopMost(this, d.topMost);
    }
    if (d.visible && !isVisible()) {
        // A window the member minimised during the last transfer must not hide the next offer;
        // the offer came unasked, so the keyboard stays where he types: a key meant for his chat
        // must not press Accept.
        platform::ui::WindowFront::showOnTopInBackground(this);
    } else if (!d.visible && isVisible()) {
        hide();
    }
}

void frmReceiveFile::closeEvent(QCloseEvent* event) {
    // Closing the window is the member's abort; the window stays loaded and listening.
    event->ignore();
    if (m_receiver.state() == FileReceiver::State::Offered ||
        m_receiver.state() == FileReceiver::State::Accepted)
        m_receiver.Command1_Click();
    else
        hide();
}

} // namespace telvora
