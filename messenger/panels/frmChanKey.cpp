/*
 * Drives a prompt that asks for channel keys or for a new channel's name. ExecList stores a
 * "|"-separated queue. Display takes the next channel from it, pre-fills the key saved for that
 * channel, and shows the window without taking the keyboard. OK sends JOIN with the key, saves it
 * and calls Display again; Cancel only calls Display. This repeats until the queue is empty and
 * the window unloads. JoinNew switches to create mode, where OK checks the name and sends a single
 * JOIN.
 */
#include "messenger/panels/frmChanKey.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/panels/PanelIcons.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowFront.h"

namespace telvora {

namespace {

// Settings section that holds each channel's last key, keyed by the channel name as it appears in
// the queue.
const QString KeysSection = QStringLiteral("ChanKeys");

// A label styled as a button. It has no click signal, so the dialog's event filter reacts to its
// mouse release.
QLabel* button(const QString& caption, QWidget* parent) {
    auto* label = new QLabel(caption, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(80, 24);
    label->setCursor(Qt::PointingHandCursor);
    label->setStyleSheet(QStringLiteral(
        "background: rgb(102, 131, 230); color: white; border: 1px solid rgb(60, 90, 190);"));
    return label;
}

} // namespace

frmChanKey::frmChanKey(MessengerContext& context, SendLine sendIRC, QWidget* parent)
    : QWidget(parent, Qt::Dialog), m_context(context), m_send(std::move(sendIRC)),
      m_label1(new QLabel(this)), m_text1(new QLineEdit(this)), m_image2(new QLabel(this)),
      m_image3(new QLabel(this)), m_ok(button(QStringLiteral("OK"), this)),
      m_cancel(button(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("frmChanKey"));
    setWindowTitle(QStringLiteral("Channel requires key"));
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setTextFormat(Qt::PlainText);
    m_label1->setWordWrap(true);
    m_label1->setMinimumWidth(240);
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setEchoMode(QLineEdit::Password);
    // Through this filter, Return or Enter in the box acts as OK and Escape acts as Cancel.
    m_text1->installEventFilter(this);
    m_image2->setPixmap(PanelIcons::icon(PanelIcons::KeyedChannelIcon).scaled(32, 32));
    m_image3->setPixmap(PanelIcons::icon(PanelIcons::ChannelIcon).scaled(32, 32));
    m_image3->hide();
    m_ok->setObjectName(QStringLiteral("Label2_0"));
    m_cancel->setObjectName(QStringLiteral("Label2_1"));
    m_ok->installEventFilter(this);
    m_cancel->installEventFilter(this);

    auto* pictures = new QVBoxLayout;
    pictures->addWidget(m_image2);
    pictures->addWidget(m_image3);
    pictures->addStretch();
    auto* prompt = new QVBoxLayout;
    prompt->addWidget(m_label1);
    prompt->addWidget(m_text1);
    auto* body = new QHBoxLayout;
    body->addLayout(pictures);
    body->addLayout(prompt, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
}

// Checks in order: empty name, then a blank, comma or control character (below 32, or 127), then
// "|". Only the first failing check's text is returned, so "a b" gives the blanks message.
QString frmChanKey::nameProblem(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("Please enter a channel name.");
    for (const QChar c : name) {
        if (c == QLatin1Char(' ') || c == QLatin1Char(',') || c.unicode() < 32 ||
            c.unicode() == 127)
            return QStringLiteral(
                "A channel name cannot contain blanks, commas or control characters.");
    }
    if (name.contains(QLatin1Char('|')))
        return QStringLiteral("A channel name cannot contain \"|\".");
    return QString();
}

void frmChanKey::ExecList(const QString& List) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("ExecList"));
    // The new list replaces whatever was left of the queue. The channel currently on screen is
    // dropped without an answer.
    trap.step([&] { KeyQueue = List; });
    trap.step([&] { Display(); });
}

void frmChanKey::Display() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Display"));
    trap.step([&] {
        if (KeyQueue.isEmpty()) {
            unload();
            return;
        }
        // Example: "#a|#b|" gives KeyChannel "#a" and leaves "#b|". The next pass gives "#b" and
        // an empty queue, so the pass after that unloads.
        const qsizetype bar = KeyQueue.indexOf(QLatin1Char('|'));
        KeyChannel = bar < 0 ? KeyQueue : KeyQueue.left(bar);
        KeyQueue = bar < 0 ? QString() : KeyQueue.mid(bar + 1);
        m_label1->setText(QStringLiteral("Please enter the key for channel ") + KeyChannel);
        // The key stored for the channel is pre-filled, or the box is empty when none is stored.
        m_text1->setText(m_context.settings().ReadSetting(KeysSection, KeyChannel, QString()));
        // A server's refusal brings the prompt up while the member may type elsewhere: what he
        // types there must not go out as the key. The caret waits in the box for his click.
        platform::ui::WindowFront::showOnTopInBackground(this);
        m_text1->setFocus();
        m_text1->selectAll();
    });
}

void frmChanKey::JoinNew() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("JoinNew"));
    trap.step([&] {
        // Create mode stays on from here. Cancel unloads the window, and so does OK once a name is
        // sent or nothing was typed.
        NewMode = true;
        m_label1->setText(QStringLiteral("Please enter the new channel name:"));
        setWindowTitle(QStringLiteral("Create new channel"));
        // A channel name is no secret.
        m_text1->setEchoMode(QLineEdit::Normal);
        m_image2->hide();
        m_image3->show();
        platform::ui::WindowFront::bringToFront(this);
        m_text1->setFocus();
    });
}

void frmChanKey::Picture1_Click(int Index) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Picture1_Click"));
    trap.step([&] {
        if (Index == 0)
            ok();
        else
            cancel();
    });
}

void frmChanKey::ok() {
    if (NewMode) {
        QString name = m_text1->text();
        // Every "#" is removed and one is put in front, so "##chat" and "chat" both send "JOIN
        // #chat".
        name.remove(QLatin1Char('#'));
        // Nothing typed: nothing to join.
        if (name.isEmpty()) {
            unload();
            return;
        }
        const QString problem = nameProblem(name);
        if (!problem.isEmpty()) {
            platform::ui::Prompts::message(problem, QStringLiteral("Create new channel"),
                                           platform::ui::PromptIcon::Warning,
                                           platform::ui::PromptButtons::Ok, this);
            return;
        }
        if (m_send)
            m_send(QStringLiteral("JOIN #") + name);
        unload();
        return;
    }
    const QString key = m_text1->text();
    if (m_send)
        m_send(QStringLiteral("JOIN ") + KeyChannel + QLatin1Char(' ') + key);
    // A failed store throws after the JOIN has gone out, so Display is not reached and the prompt
    // stays on the same channel.
    if (!m_context.settings().WriteSetting(KeysSection, KeyChannel, key))
        throw MessengerError(75, QStringLiteral("The channel key could not be stored"));
    Display();
}

// In key mode, Cancel skips the channel without sending anything and moves on to the next one.
void frmChanKey::cancel() {
    if (NewMode) {
        unload();
        return;
    }
    Display();
}

// m_unloading makes closeEvent accept any later close instead of treating it as Cancel.
// deleteLater frees the window once control returns to the event loop.
void frmChanKey::unload() {
    m_unloading = true;
    hide();
    deleteLater();
}

bool frmChanKey::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_ok) {
            Label2_Click(0);
            return true;
        }
        if (watched == m_cancel) {
            Label2_Click(1);
            return true;
        }
    }
    if (watched == m_text1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Picture1_Click(0);
            return true;
        }
        if (key == Qt::Key_Escape) {
            Picture1_Click(1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmChanKey::closeEvent(QCloseEvent* event) {
    // The close box is Cancel: key mode goes on with the next channel.
    if (m_unloading) {
        event->accept();
        return;
    }
    event->ignore();
    Picture1_Click(1);
}

} // namespace telvora
