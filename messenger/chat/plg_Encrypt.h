#pragma once

#include <functional>

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace telvora {

class MessengerContext;

// The messenger's own add-on (ProgID "Vantrel.plg_Encrypt"): while switched on it encrypts every
// line and action the user sends with the KVR cipher under the conversation's key, shows the
// line itself and lets the window send only the cipher text as the CTCP request "PM"; it
// decrypts every incoming "PM" request. Keys are kept per conversation, sealed, in the settings
// section PrivateKeys under the name without its state tag.
class plg_Encrypt : public QWidget {
    Q_OBJECT
public:
    // `myNick` gives the member's current nick for the own echo.
    plg_Encrypt(MessengerContext& context, std::function<QString()> myNick,
                QWidget* parent = nullptr);
    ~plg_Encrypt() override;

    // The add-on side of the panel protocol.
    Q_INVOKABLE void Broadcast(QString& Data);

    static QString progId() { return QStringLiteral("Vantrel.plg_Encrypt"); }
    // Makes the class creatable by its ProgID in this process, for panels of this messenger.
    static void registerClass(MessengerContext& context, std::function<QString()> myNick);
    static void unregisterClass();

    bool isOn() const { return m_on; }
    const QString& partner() const { return Partner; }
    const QString& keyName() const { return m_keyName; }

    // The longest text, in characters, that one encrypted request carries: the request must stay
    // inside an IRC line of 512 bytes as the partner receives it, prefix with the longest nick,
    // user, host and target included ("^", 2 hex digits a character, header).
    static constexpr int MaxPlainChunk = 160;
    static QStringList splitForSending(const QString& text);

    static QString noticeLine(const QString& partner);

Q_SIGNALS:
    void DataBroadcast(const QString& Data);

private:
    void Label1_Click();
    void Text1_Change();
    void onSend(const QString& text, QString& Data);
    void onIncoming(const QString& request);
    void raise(const QString& message);
    void applyLock();

    MessengerContext& m_context;
    std::function<QString()> m_myNick;
    QLineEdit* Text1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    bool m_on = false;
    QString Partner;
    QString m_keyName;
};

} // namespace telvora
