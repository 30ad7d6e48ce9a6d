/*
 * Turns a mixed key into per-character cipher values. The constructor resets its own KvrRandom and
 * then folds in each key byte. Each next() draws three values and moves through the key, going
 * back to its first byte after the last one.
 */
#include "messenger/chat/KvrKeyStream.h"

#include "messenger/chat/modEncryption.h"

namespace telvora {

namespace {
quint8 draw255(KvrRandom& random) {
    // Scales [0, 1) to 0..254 by truncation.
    return quint8(double(random.next()) * 255.0);
}
} // namespace

KvrKeyStream::KvrKeyStream(const QByteArray& mixedKey) : m_key(mixedKey) {
    m_random.randomize(double(m_random.draw(float(ResetSeed))));
    for (const char c : m_key) {
        const float r = m_random.next();
        const auto x = float(-(double(r) * double(quint8(c))));
        m_random.randomize(double(m_random.draw(x)));
    }
}

KvrKeyStream::Step KvrKeyStream::next() {
    const quint8 r1 = draw255(m_random);
    const quint8 r2 = draw255(m_random);
    const quint8 r3 = draw255(m_random);
    Step s;
    s.r1 = r1;
    s.kb = modEncryption::Rol(quint8(m_key.at(m_pos)), r2) ^ r3;
    if (++m_pos >= m_key.size())
        m_pos = 0;
    return s;
}

} // namespace telvora
