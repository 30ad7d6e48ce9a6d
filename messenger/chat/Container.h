#pragma once

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;

namespace telvora {

class MessengerContext;

// One add-on panel of a chat window: a title strip that collapses and expands the panel, and a
// host area in which the add-on control, created by its ProgID, lives. It passes the window's
// messages to the add-on and the add-on's messages to the window (AddonMessage protocol);
// messages of kind "###" from the add-on steer the panel itself.
class Container : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Expanded MEMBER Expanded)
public:
    explicit Container(MessengerContext& context, QWidget* parent = nullptr);
    ~Container() override;

    // Creates the add-on `ProgID` inside the panel, titles the panel `Name` and starts it
    // expanded when `Expand`. A class that cannot be created leaves a failed panel (red title,
    // "Could not load plugin"), with no box.
    Q_INVOKABLE void Init(const QString& ProgID, const QString& Name, bool Expand);
    // Hands Data to the add-on, which may change it. Without an add-on, or when the add-on
    // fails, Data stays as it was.
    Q_INVOKABLE void Broadcast(QString& Data);
    // Collapses the panel, greys the title and hides the button.
    Q_INVOKABLE void Disable();
    // Enables the title and shows the button again; the panel stays collapsed.
    Q_INVOKABLE void Enable();

    // The host area is shown. Set through the title strip, "###|EXPAND" and "###|INSET".
    bool Expanded = false;

    // The hosted add-on, null when none was created.
    QObject* client() const { return Client; }
    bool loadFailed() const { return m_failed; }

    // Title strip size in pixels (2415 x 255 twips at 15 twips a pixel).
    static constexpr int TitleWidth = 161;
    static constexpr int TitleHeight = 17;

Q_SIGNALS:
    // The panel's height changed; the window re-arranges its panels.
    void Resize();
    // A message of the add-on for the window (never of kind "###").
    void DataBroadcast(const QString& Data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Client_ObjectEvent(const QString& message);
    void Image2_Click();
    void Label1_Click();
    void RefView();
    void failLoad();
    void applySize();

    MessengerContext& m_context;
    QLabel* Label1;
    QLabel* Image2;
    QWidget* Picture1;
    QLabel* Label2;
    QPixmap imgUp;
    QPixmap imgDown;
    QPointer<QObject> Client;
    bool m_failed = false;
};

} // namespace telvora
