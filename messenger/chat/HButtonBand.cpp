/*
 * Keeps the highlight band's state without any widgets. FadeIn and FadeOut set the band's starting
 * place and which timer flag is on, and each timer step moves m_left a fixed share of the
 * remaining way, then clears its own flag when the band arrives.
 */
#include "messenger/chat/HButtonBand.h"

namespace telvora {

bool HButtonBand::pointerMoved() {
    if (m_hovering)
        return false;
    FadeIn();
    m_hovering = true;
    return true;
}

void HButtonBand::HOut() {
    FadeOut();
    m_hovering = false;
}

void HButtonBand::FadeIn() {
    m_left = m_innerWidth;
    m_activeIcon = true;
    m_highlighted = true;
    m_timer1 = true;
    m_timer2 = false;
    m_frame = false;
}

void HButtonBand::FadeOut() {
    m_left = 0;
    m_highlighted = true;
    m_timer2 = true;
    m_timer1 = false;
    m_frame = false;
    m_activeIcon = false;
}

void HButtonBand::Timer1_Timer() {
    // Example at the design width of 4815: about 9.6 is left after 59 steps, which is snapped to
    // 0, and the frame shows from the 49th step.
    m_left -= m_left / 10;
    if (m_left < 10) {
        m_left = 0;
        m_timer1 = false;
    }
    if (m_left < 30)
        m_frame = true;
}

void HButtonBand::Timer2_Timer() {
    m_left += (m_innerWidth - m_left) / 5;
    if (m_innerWidth - 20 < m_left) {
        m_timer2 = false;
        m_left = RestLeft;
        m_highlighted = false;
    }
}

} // namespace telvora
