#include "messenger/mail/frmReceiveFile.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "messenger/core/modTopMost.h"
#include "messenger/mail/TransferProgressView.h"

namespace telvora {

frmReceiveFile::frmReceiveFile(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_receiver(context) {
    setObjectName(QStringLiteral("frmReceiveFile"));
    setWindowTitle(QStringLiteral("File Reception"));
    auto* top = new QHBoxLayout(this);
    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    image1->setAlignment(Qt::AlignTop);
    top->addWidget(image1);
    auto* column = new QVBoxLayout;
    top->addLayout(column, 1);

    m_pages = new QStackedWidget(this);
    m_progress = new TransferProgressView(m_pages);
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
    m_pages->addWidget(m_progress);
    m_pages->addWidget(m_picture1);
    column->addWidget(m_pages);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    m_command2 = new QPushButton(QStringLiteral("Accept"), this);
    m_command2->setObjectName(QStringLiteral("Command2"));
    m_command2->setDefault(true);
    m_command1 = new QPushButton(QStringLiteral("Abort"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    buttons->addWidget(m_command2);
    buttons->addWidget(m_command1);
    column->addLayout(buttons);
    resize(420, 170);

    connect(m_command2, &QPushButton::clicked, this, [this] { m_receiver.Command2_Click(); });
    connect(m_command1, &QPushButton::clicked, this, [this] { m_receiver.Command1_Click(); });
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(50);
    connect(&m_refresh, &QTimer::timeout, this, &frmReceiveFile::refresh);
    connect(&m_receiver, &FileReceiver::displayChanged, this, [this] {
        // Showing and hiding are not put off.
        if (m_receiver.display().visible != isVisible() ||
            m_receiver.display().offerShown != (m_pages->currentWidget() == m_picture1))
            refresh();
        else if (!m_refresh.isActive())
            m_refresh.start();
    });
    refresh();
    m_receiver.Form_Load();
}

frmReceiveFile::~frmReceiveFile() {
    m_receiver.disconnect(this);
    m_receiver.unload();
}

void frmReceiveFile::refresh() {
    m_refresh.stop();
    const FileReceiver::Display& d = m_receiver.display();
    m_pages->setCurrentWidget(d.offerShown ? m_picture1 : static_cast<QWidget*>(m_progress));
    m_label6->setText(d.offerText);
    m_command2->setVisible(d.offerShown);
    m_command2->setEnabled(d.acceptEnabled);
    m_command1->setEnabled(d.abortEnabled);
    m_progress->showValues(
        {d.fileName, d.action, d.speed, d.filesMax, d.filesValue, d.bytesMax, d.bytesValue});
    if (d.topMost != m_topMost) {
        m_topMost = d.topMost;
        modTopMost::SetTopMost(this, d.topMost);
    }
    if (d.visible && !isVisible()) {
        show();
        raise();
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
