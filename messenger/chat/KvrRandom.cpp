/*
 * Implements the generator's three operations on a 24-bit state. next steps the congruence, draw
 * reseeds from the bits of a negative float, and randomize rewrites the middle sixteen bits.
 */
#include "messenger/chat/KvrRandom.h"

#include <bit>
#include <cstdint>

namespace telvora {

namespace {
constexpr quint32 kMask = 0xFFFFFF;
constexpr quint32 kMultiplier = 0x43FD43FD;
constexpr quint32 kIncrement = 0xC39EC3;
} // namespace

float KvrRandom::next() {
    m_state = (m_state * kMultiplier + kIncrement) & kMask;
    m_last = float(m_state) / 16777216.0f;
    return m_last;
}

float KvrRandom::draw(float x) {
    if (x < 0.0f) {
        const auto bits = std::bit_cast<std::uint32_t>(x);
        // Shifting right by 24 folds the top byte into the low bits before the mask keeps 24 bits.
        m_state = (bits + (bits >> 24)) & kMask;
        return next();
    }
    if (x == 0.0f)
        return m_last;
    return next();
}

void KvrRandom::randomize(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const auto high = quint32(bits >> 32);
    m_state = (m_state & 0xFF) | (((high ^ (high >> 16)) & 0xFFFF) << 8);
}

} // namespace telvora
