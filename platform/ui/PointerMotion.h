#pragma once

#include <QObject>

#include <memory>

namespace platform::ui {

// Tells when the pointer moves anywhere on the screen, so that a program that watches the
// pointer can sit still while it rests instead of asking for its place again and again.
//
// On X11 it asks the X server for the pointer's raw motion (XInput 2, on Qt's own connection):
// that costs nothing while the pointer rests. Once it has told of a move it is quiet until it
// is armed again, so a moving pointer costs one message, not one for every step. Elsewhere
// (offscreen, Wayland, a server without XInput 2) it is not available.
//
// What it cannot see: a pointer moved by the XTEST extension (xdotool, some remote desktops)
// makes no raw motion. A user of this class keeps a slow look at the pointer of its own.
class PointerMotion : public QObject {
    Q_OBJECT
public:
    explicit PointerMotion(QObject* parent = nullptr);
    ~PointerMotion() override;

    // Whether moves can be told here.
    virtual bool isAvailable() const;
    // Tells the next move, once. Nothing when not available.
    virtual void arm();
    virtual void disarm();
    bool isArmed() const { return m_armed; }

Q_SIGNALS:
    void moved();

protected:
    // For other sources of moves (tests): the state the signal depends on.
    void setArmed(bool armed) { m_armed = armed; }
    // Emits moved() once if armed, and disarms.
    void tell();

private:
    class X11Source;
    std::unique_ptr<X11Source> m_x11;
    bool m_armed = false;
};

} // namespace platform::ui
