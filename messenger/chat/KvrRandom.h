#pragma once

#include <QtGlobal>

namespace telvora {

// The key stream generator of the cipher: a 24-bit linear congruential generator with the
// three operations the cipher draws from. Every messenger must produce the very same values,
// so each step is pinned down in KvrCipher.md beside this file. Each cipher run owns one, which
// keeps runs apart.
class KvrRandom {
public:
    // Advances the state and returns state / 2^24, in [0, 1).
    float next();
    // x < 0: the state comes from the 32-bit pattern of x alone, then advances as next().
    // x == 0 (either sign): the value returned last. x > 0: as next().
    float draw(float x);
    // Replaces bits 8 to 23 of the state with the folded upper half of x's 64-bit pattern and
    // keeps the low byte.
    void randomize(double x);

    quint32 state() const { return m_state; }

private:
    quint32 m_state = 0x50000;
    float m_last = 0.0f;
};

} // namespace telvora
