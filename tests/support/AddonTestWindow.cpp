/*
 * Puts the encryption add-on in a cut-down chat window. The constructor registers the add-on class
 * and builds the panel. It then wires the chain to the panel in both directions and tells the
 * add-on who the partner is. `type` and `receive` wrap text as "MSG|" or "IRC|" messages and
 * broadcast them through the chain, which may rewrite them in place. The text left afterwards is
 * sent or printed. `sendData` logs every outgoing message to `wire` before handing it to the
 * `send` callback. The widget helpers find the add-on's controls by object name.
 */
#include "tests/support/AddonTestWindow.h"

#include "messenger/chat/AddonMessage.h"
#include "messenger/chat/plg_Encrypt.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using telvora::AddonMessage;
using telvora::Container;
using telvora::plg_Encrypt;

namespace testsupport {

AddonTestWindow::AddonTestWindow(const QString& me, const QString& partner) : m_me(me) {
    // The chat colours as the start routine sets them.
    context.globals().setStartColours();
    // The callback reads m_me at each call, so the add-on always sees this window's nick.
    plg_Encrypt::registerClass(context, [this] { return m_me; });
    panel.Init(plg_Encrypt::progId(), QStringLiteral("Encryption"), true);
    addon = qobject_cast<plg_Encrypt*>(panel.client());
    // The chain reaches the panel through Broadcast. What the panel broadcasts back enters the
    // chain as coming from add-on 0.
    chain.addPanel([this](QString& d) { panel.Broadcast(d); });
    QObject::connect(&panel, &Container::DataBroadcast,
                     [this](const QString& m) { chain.fromAddon(0, m); });
    chain.showAddonLine = [this](const QString& t) { printed << QStringLiteral("addon:") + t; };
    chain.sendAsTyped = [this](const QString& t) { sendData(t); };
    // "CON|" tells the add-on which partner the window talks to.
    chain.notify(QStringLiteral("CON|") + partner);
}

AddonTestWindow::~AddonTestWindow() {
    plg_Encrypt::unregisterClass();
}

void AddonTestWindow::type(const QString& text, bool action) {
    QString data = (action ? QStringLiteral("MSG|$ACTION ") : QStringLiteral("MSG|")) + text;
    chain.broadcast(data);
    // The chain may have rewritten or emptied the data in place. Only the text left after the
    // prefix is sent, and an empty payload sends nothing.
    const QString payload = AddonMessage::text(data);
    if (!payload.isEmpty())
        sendData(payload);
}

void AddonTestWindow::receive(const QString& text, const QString& cmd, const QString& from) {
    QString data;
    if (cmd.isEmpty())
        data = QStringLiteral("IRC|") + text;
    else if (cmd == QLatin1String("ACTION"))
        data = QStringLiteral("IRC|$ACTION ") + text;
    else
        data = QStringLiteral("IRC|$") + cmd + QLatin1Char(' ') + text;
    chain.broadcast(data);
    // CTCP requests other than ACTION are passed to the chain but not printed.
    if (!cmd.isEmpty() && cmd != QLatin1String("ACTION"))
        return;
    const QString payload = AddonMessage::text(data);
    // "$ACTION " is 8 characters, so mid(8) is the action text.
    if (payload.startsWith(QLatin1String("$ACTION ")))
        printed << QStringLiteral("* ") + from + QLatin1Char(' ') + payload.mid(8);
    else if (!payload.isEmpty())
        printed << QLatin1Char('<') + from + QStringLiteral("> ") + payload;
}

void AddonTestWindow::sendData(const QString& text) {
    // A leading '$' marks a CTCP request. It is printed only when it is an ACTION, but it is
    // always logged and sent, without the '$'.
    const bool ctcp = text.startsWith(QLatin1Char('$'));
    if (ctcp && text.startsWith(QLatin1String("$ACTION ")))
        printed << QStringLiteral("* ") + m_me + QLatin1Char(' ') + text.mid(8);
    else if (!ctcp)
        printed << QLatin1Char('<') + m_me + QStringLiteral("> ") + text;
    const QString out = ctcp ? text.mid(1) : text;
    wire << qMakePair(out, ctcp);
    if (send)
        send(out, ctcp);
}

void AddonTestWindow::setKey(const QString& key) {
    auto* box = addon->findChild<QLineEdit*>(QStringLiteral("Text1"));
    box->clear();
    // Typed as key clicks, so handlers bound to user input in the line edit run as if a user had
    // typed it.
    QTest::keyClicks(box, key);
}

QLabel* AddonTestWindow::switchLabel() const {
    return addon->findChild<QLabel*>(QStringLiteral("Label1"));
}

void AddonTestWindow::clickSwitch() {
    QTest::mouseClick(switchLabel(), Qt::LeftButton);
}

QString AddonTestWindow::keyBox() const {
    return addon->findChild<QLineEdit*>(QStringLiteral("Text1"))->text();
}

} // namespace testsupport
