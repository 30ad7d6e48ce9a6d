#pragma once

namespace telvora {

// The hover button's highlight band, apart from its widgets: it slides in from the right edge
// while the pointer rests on the row (one tenth of the remaining distance a step) and slides
// back out when the bar says so (one fifth a step). Lengths in twips.
class HButtonBand {
public:
    static constexpr double RestLeft = 480;
    static constexpr double DesignWidth = 4815;

    explicit HButtonBand(double innerWidth = DesignWidth) : m_innerWidth(innerWidth) {}

    void setInnerWidth(double innerWidth) { m_innerWidth = innerWidth; }
    double innerWidth() const { return m_innerWidth; }

    // The pointer moved over the caption. True when this starts a hover: HOver is raised then,
    // once until HOut.
    bool pointerMoved();
    // Ends the hover look: the band slides out.
    void HOut();

    void FadeIn();
    void FadeOut();
    // One step of the slide-in and of the slide-out timer.
    void Timer1_Timer();
    void Timer2_Timer();

    double left() const { return m_left; }
    bool hovering() const { return m_hovering; }
    bool slidingIn() const { return m_timer1; }
    bool slidingOut() const { return m_timer2; }
    bool frameVisible() const { return m_frame; }
    bool activeIcon() const { return m_activeIcon; }
    // The band shows its highlight colour (otherwise it is white at rest).
    bool highlighted() const { return m_highlighted; }

private:
    double m_innerWidth;
    double m_left = RestLeft;
    bool m_hovering = false;
    bool m_timer1 = false;
    bool m_timer2 = false;
    bool m_frame = false;
    bool m_activeIcon = false;
    bool m_highlighted = false;
};

} // namespace telvora
