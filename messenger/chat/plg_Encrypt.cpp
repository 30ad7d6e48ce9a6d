/*
 * A panel add-on widget that encrypts outgoing private lines and decrypts incoming ones, trading
 * "KIND|rest" strings with its host: the host calls Broadcast, and the add-on answers through
 * DataBroadcast. A CON message names the conversation, loads that conversation's stored key into
 * the password box and unlocks the box. The Enable/Disable label then toggles m_on, locks the box
 * and stores the key under that name. While on, each MSG line is blanked in Data, echoed locally
 * and sent as encrypted IRC "$PM " requests. Each incoming "$PM " request is decrypted and shown,
 * or replaced by a notice when it cannot be read.
 */
#include "messenger/chat/plg_Encrypt.h"

#include "messenger/chat/AddonMessage.h"
#include "messenger/chat/modEncryption.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/modNickDecode.h"
#include "platform/com/ClassRegistry.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace telvora {

namespace {

// Settings section that holds one stored key per conversation name.
const QString KeySection = QStringLiteral("PrivateKeys");
// Marks a line as an action; splitForSending repeats it on every chunk and onIncoming strips it
// before showing.
const QString ActionPrefix = QStringLiteral("$ACTION ");
// Prefix of the IRC requests that carry cipher text; only incoming requests with it are decrypted.
const QString PmPrefix = QStringLiteral("$PM ");
// IRC colour control character; it starts the "text,back" colour pair in every shown line.
const QChar ColorCode(3);

// The IRC colour pair ("text,back") of a pair of chat colours (ColorByte, IRC colour + 2).
QString ircColors(quint8 text, quint8 back) {
    // Each chat colour is stored 2 above its IRC number, so text 6 and back 3 give "4,1".
    return QString::number(int(text) - 2) + QLatin1Char(',') + QString::number(int(back) - 2);
}

// Backgrounds of the key box when editable and when locked, and the colour that makes Label1 look
// like a link.
const QColor EditableBack(0xEA, 0xF2, 0xF9);
const QColor LockedBack(0xAF, 0xB5, 0xF3);
const QColor LinkText(0x00, 0x00, 0xC0);

// Lets a label act as a button.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> onClick)
        : QObject(parent), m_onClick(std::move(onClick)) {}
    // Consumes only left-button releases on the watched label and runs the callback; every other
    // event passes on to the label.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_onClick();
            return true;
        }
        return false;
    }

private:
    std::function<void()> m_onClick;
};

// Builds a child label at a fixed position; plain text format keeps a nick shown in it from being
// read as rich text.
QLabel* plainLabel(QWidget* parent, const QString& name, const QString& text, QRect geometry) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(geometry);
    return l;
}

} // namespace

// Builds the fixed-size panel: the masked key box limited to modEncryption::MaxKeyLength, the
// link-styled toggle, and the captions, where Label4 shows the key name once CON arrives.
plg_Encrypt::plg_Encrypt(MessengerContext& context, std::function<QString()> myNick,
                         QWidget* parent)
    : QWidget(parent), m_context(context), m_myNick(std::move(myNick)), Text1(new QLineEdit(this)),
      Label1(plainLabel(this, QStringLiteral("Label1"), QStringLiteral("Enable Encryption"),
                        QRect(4, 58, 153, 16))),
      Label2(plainLabel(this, QStringLiteral("Label2"), QStringLiteral("Encryption key:"),
                        QRect(4, 2, 153, 16))),
      Label3(plainLabel(this, QStringLiteral("Label3"), QStringLiteral("User:"),
                        QRect(4, 40, 34, 16))),
      Label4(plainLabel(this, QStringLiteral("Label4"), QStringLiteral("---"),
                        QRect(38, 40, 119, 16))) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(161, 78);

    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setGeometry(4, 18, 153, 20);
    Text1->setEchoMode(QLineEdit::Password);
    Text1->setMaxLength(modEncryption::MaxKeyLength);
    // Every edit of the key reruns Text1_Change, so the toggle shows only while a key is typed.
    connect(Text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });

    QPalette linkPal = Label1->palette();
    linkPal.setColor(QPalette::WindowText, LinkText);
    Label1->setPalette(linkPal);
    Label1->setCursor(Qt::PointingHandCursor);
    // The filter is parented to Label1 and is destroyed with it.
    Label1->installEventFilter(new ClickFilter(Label1, [this] { Label1_Click(); }));

    // Starts switched off with an editable box, and hides the toggle because the box is still
    // empty.
    applyLock();
    Text1_Change();
}

plg_Encrypt::~plg_Encrypt() = default;

// The factory holds context by reference, so the context must outlive the registration until
// unregisterClass; myNick is copied into it. Each creation builds a parentless panel.
void plg_Encrypt::registerClass(MessengerContext& context, std::function<QString()> myNick) {
    platform::com::ClassRegistry::registerLocal(
        progId(), [&context, myNick]() -> QObject* { return new plg_Encrypt(context, myNick); });
}

void plg_Encrypt::unregisterClass() {
    platform::com::ClassRegistry::unregisterLocal(progId());
}

// For partner "x" this is "[x]", the colour code, then the fixed "3,0 (Encrypted data)" text.
QString plg_Encrypt::noticeLine(const QString& partner) {
    return QLatin1Char('[') + partner + QLatin1Char(']') + ColorCode +
           QStringLiteral("3,0 (Encrypted data)");
}

// Repeats the action prefix on every chunk, so each chunk decrypts as an action by itself. With
// the prefix, room is 160 - 8 = 152, so a 300-character action gives chunks of 152 and 148
// characters, each prefixed. An empty line still yields one chunk, because the loop body runs once
// before the test.
QStringList plg_Encrypt::splitForSending(const QString& text) {
    QString prefix;
    QString body = text;
    if (body.startsWith(ActionPrefix)) {
        prefix = ActionPrefix;
        body = body.mid(ActionPrefix.size());
    }
    const qsizetype room = MaxPlainChunk - prefix.size();
    QStringList parts;
    qsizetype start = 0;
    do {
        qsizetype length = qMin(room, body.size() - start);
        // A character outside the basic plane is one code in the cipher: never cut it in two.
        if (start + length < body.size() && body.at(start + length - 1).isHighSurrogate())
            --length;
        parts << prefix + body.mid(start, length);
        start += length;
    } while (start < body.size());
    return parts;
}

void plg_Encrypt::raise(const QString& message) {
    Q_EMIT DataBroadcast(message);
}

// Data is a reference so that a handled MSG can be rewritten in place. Messages without a '|' are
// left alone.
void plg_Encrypt::Broadcast(QString& Data) {
    if (!Data.contains(QLatin1Char('|')))
        return;
    const QString kind = AddonMessage::kind(Data);
    const QString rest = AddonMessage::rest(Data);
    // CON starts a conversation: the key name is the partner's nick through
    // modNickDecode::TruncNick, and the stored key, empty if none, fills the box, which is made
    // editable.
    if (kind == QLatin1String("CON")) {
        Partner = rest;
        m_keyName = modNickDecode::TruncNick(rest);
        Label4->setText(m_keyName);
        Text1->setText(m_context.settings().ReadSetting(KeySection, m_keyName, QString()));
        Text1->setReadOnly(false);
        QPalette pal = Text1->palette();
        pal.setColor(QPalette::Base, EditableBack);
        Text1->setPalette(pal);
        Text1_Change();
    } else if (kind == QLatin1String("MSG")) {
        // An empty line (an empty box, or one an earlier add-on suppressed) stays unsent.
        if (m_on && !rest.isEmpty())
            onSend(rest, Data);
    } else if (kind == QLatin1String("USR")) {
        // USR changes only the partner name shown in lines; the key name stays the one set by CON.
        Partner = rest;
    } else if (kind == QLatin1String("IRC")) {
        // Only incoming requests with the PM prefix are decrypted; other IRC lines pass unchanged.
        if (rest.startsWith(PmPrefix))
            onIncoming(rest.mid(PmPrefix.size()));
    }
}

// Whatever path returns, the plain text no longer stands in Data; the echo and the cipher requests
// go out through DataBroadcast instead.
void plg_Encrypt::onSend(const QString& text, QString& Data) {
    const QString key = Text1->text();
    // Never let the line out in the clear because the key is missing.
    Data = QStringLiteral("MSG|");
    // With no key, only a local notice is raised and nothing is sent.
    if (key.isEmpty()) {
        raise(QStringLiteral("MSG|") + ColorCode +
              QStringLiteral("4,0 (Not sent: type the encryption key first)"));
        return;
    }
    // All chunks are encrypted before anything is raised, so a failure part way sends neither the
    // echo nor any chunk.
    QStringList requests;
    for (const QString& part : splitForSending(text)) {
        CipherError error;
        const QString cipher = modEncryption::KVREncryptText(part, key, &error);
        if (error.failed()) {
            TrapScope trap(m_context.errorTrap(), QStringLiteral("KVREncrypt"));
            // Throwing inside a step brings the error to the critical error box with its own
            // number, text and source; the line is dropped whatever the answer.
            trap.step([&] { throw MessengerError(error.number, error.description, error.source); });
            return;
        }
        requests << QStringLiteral("IRC|") + PmPrefix + cipher;
    }
    const modDeclerations& g = m_context.globals();
    // The echo goes out before the requests, in the member's own colours, and shows the whole
    // unsplit line.
    raise(QStringLiteral("MSG|[") + m_myNick() + QLatin1Char(']') + ColorCode +
          ircColors(g.OwnTextColor, g.OwnBackColor) + QLatin1Char(' ') + text);
    for (const QString& request : std::as_const(requests))
        raise(request);
}

// When encryption is off, or the key fails modEncryption::isValidKey, the partner's line shows
// only as the notice line.
void plg_Encrypt::onIncoming(const QString& request) {
    const QString key = Text1->text();
    if (!m_on || !modEncryption::isValidKey(key)) {
        raise(QStringLiteral("MSG|") + noticeLine(Partner));
        return;
    }
    const QString plain = modEncryption::KVRDecryptText(request, key);
    // Decrypted text that HasErrChars flags is treated as unreadable and also shown as the notice
    // line.
    if (modEncryption::HasErrChars(plain, false)) {
        raise(QStringLiteral("MSG|") + noticeLine(Partner));
        return;
    }
    const modDeclerations& g = m_context.globals();
    // An action shows as "* partner text" in the action colours; any other line shows as
    // "[partner] text" in the PM colours.
    if (plain.startsWith(ActionPrefix)) {
        raise(QStringLiteral("MSG|") + ColorCode + ircColors(g.ActionTextColor, g.ActionBackColor) +
              QStringLiteral("* ") + Partner + QLatin1Char(' ') + plain.mid(ActionPrefix.size()));
        return;
    }
    raise(QStringLiteral("MSG|[") + Partner + QLatin1Char(']') + ColorCode +
          ircColors(g.PMTextColor, g.PMBackColor) + QLatin1Char(' ') + plain);
}

// Keeps the toggle caption, the read-only state and the background in step with m_on: while on,
// the key cannot be edited.
void plg_Encrypt::applyLock() {
    Label1->setText(m_on ? QStringLiteral("Disable Encryption")
                         : QStringLiteral("Enable Encryption"));
    Text1->setReadOnly(m_on);
    QPalette pal = Text1->palette();
    pal.setColor(QPalette::Base, m_on ? LockedBack : EditableBack);
    Text1->setPalette(pal);
}

// Each step runs under the error trap, and an Abort skips the steps after it. The key is stored on
// every click, whether encryption is turned on or off.
void plg_Encrypt::Label1_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Label1_Click"));
    trap.step([&] { m_on = !m_on; });
    trap.step([&] { applyLock(); });
    trap.step([&] {
        // Before the window named the conversation there is no name to keep the key under.
        if (!m_keyName.isEmpty() &&
            !m_context.settings().WriteSetting(KeySection, m_keyName, Text1->text()))
            throw MessengerError(75, QStringLiteral("The key could not be stored"));
    });
}

// Hides the toggle while the key box is empty, so encryption cannot be switched on without a key.
void plg_Encrypt::Text1_Change() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Text1_Change"));
    trap.step([&] { Label1->setVisible(!Text1->text().isEmpty()); });
}

} // namespace telvora
