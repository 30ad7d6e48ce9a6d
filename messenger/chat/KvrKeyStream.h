#pragma once

#include "messenger/chat/KvrRandom.h"

#include <QByteArray>

namespace telvora {

// The per-character values of one cipher run: a generator seeded from the key (already mixed
// with the header byte) and the position in the key. Each run builds its own, so a run that
// starts while another is under way cannot disturb it.
class KvrKeyStream {
public:
    struct Step {
        quint8 r1 = 0; // first rotation
        quint8 kb = 0; // key byte for this character: XOR mask and second rotation
    };

    // mixedKey: the key's codes, each XORed with the header byte; must not be empty.
    explicit KvrKeyStream(const QByteArray& mixedKey);

    Step next();

    // The fixed value the generator is reset with before every seeding.
    static constexpr short ResetSeed = -1;

private:
    KvrRandom m_random;
    QByteArray m_key;
    qsizetype m_pos = 0;
};

} // namespace telvora
