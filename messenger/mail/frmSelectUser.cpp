#include "messenger/mail/frmSelectUser.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/UserListControl.h"
#include "messenger/core/modNickDecode.h"
#include "platform/ui/WindowFront.h"

namespace telvora {

namespace {

QPointer<frmSelectUser>& shared() {
    static QPointer<frmSelectUser> picker;
    return picker;
}

} // namespace

frmSelectUser::frmSelectUser(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Tool), m_context(context),
      m_users(context.services().createUserList ? context.services().createUserList(this)
                                                : nullptr),
      m_add(new QPushButton(QStringLiteral("Add"), this)) {
    setObjectName(QStringLiteral("frmSelectUser"));
    setWindowTitle(QStringLiteral("Select User"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(220, 300);
    if (m_users) {
        m_users->widget()->setObjectName(QStringLiteral("UserList1"));
        UserListControl::Events events;
        events.Click = [this](const QString& key) { UserList1_Click(key); };
        events.DblClick = [this](const QString& key) { UserList1_DblClick(key); };
        m_users->setEvents(std::move(events));
    }
    m_add->setObjectName(QStringLiteral("Command1"));
    m_add->setDefault(true);
    m_add->setEnabled(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &frmSelectUser::Command2_Click);
    connect(m_add, &QPushButton::clicked, this, &frmSelectUser::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &frmSelectUser::Command2_Click);
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &frmSelectUser::focusWindowChanged);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_add);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Theese users are currently connected:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(label);
    if (m_users)
        layout->addWidget(m_users->widget(), 1);
    else
        layout->addStretch(1);
    layout->addLayout(buttons);
}

frmSelectUser& frmSelectUser::instance(MessengerContext& context, QWidget* parent) {
    QPointer<frmSelectUser>& picker = shared();
    if (picker && picker->parentWidget() != parent) {
        picker->unload();
        picker = nullptr;
    }
    if (!picker)
        picker = new frmSelectUser(context, parent);
    return *picker;
}

frmSelectUser* frmSelectUser::current() {
    return shared().data();
}

void frmSelectUser::Display(QObject* FormOwner) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Display"));
    trap.step([&] { m_owner = FormOwner; });
    const MessengerServices& services = m_context.services();
    trap.step([&] {
        if (m_users)
            m_users->Clear();
    });
    // Without a friends list there are no friends to list; the connected users still are.
    runSilently(QStringLiteral("Display"), [&] {
        if (!services.FriendNicks || !m_users)
            return;
        for (const QString& nick : services.FriendNicks())
            m_users->Add(nick + QStringLiteral("[Offline]"), QStringLiteral("@F"));
    });
    trap.step([&] {
        const QString who = services.WhoUserList ? services.WhoUserList() : QString();
        if (!m_users)
            return;
        // A connected friend is renamed in place (his entry takes the connected nick and its
        // state); anybody else is added.
        for (const QString& part : who.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
            const QString nick = part.trimmed();
            if (!nick.isEmpty() && !m_users->MatchRename(nick, nick))
                m_users->Add(nick, QStringLiteral("@U"));
        }
    });
    trap.step([&] { m_add->setEnabled(false); });
    trap.step([&] { platform::ui::WindowFront::bringToFront(this); });
}

void frmSelectUser::focusWindowChanged(QWindow* window) {
    if (!isVisible())
        return;
    if (window && window == windowHandle()) {
        m_hadFocus = true;
        return;
    }
    // Another window came to the front: the picker goes without a pick. Asked of the focus and
    // not of activation, since under styles that share activation a tool window counts as
    // active as long as the compose window that owns it is.
    if (m_hadFocus)
        unload();
}

void frmSelectUser::UserList1_Click(const QString&) {
    m_add->setEnabled(true);
}

void frmSelectUser::UserList1_DblClick(const QString& key) {
    pick(key);
}

void frmSelectUser::Command1_Click() {
    // Add is enabled only after a click, so the list has a selected nick.
    pick(m_users ? m_users->SelectedNick() : QString());
}

void frmSelectUser::Command2_Click() {
    unload();
}

void frmSelectUser::pick(const QString& key) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Command1_Click"));
    trap.step([&] {
        if (m_owner)
            QMetaObject::invokeMethod(m_owner, "UserClick", Qt::DirectConnection,
                                      Q_ARG(QString, modNickDecode::TruncNick(key)));
    });
    unload();
}

void frmSelectUser::unload() {
    if (m_unloading)
        return;
    m_unloading = true;
    m_owner = nullptr;
    close();
}

void frmSelectUser::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Another window came to the front: the picker goes without a pick.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
        unload();
}

} // namespace telvora
