#pragma once

#include <QString>

namespace platform::ui {

// Plays a sound file with the system's command-line player (aplay or paplay, fixed arguments).
// Silent where no player or no audio device exists.
class SoundPlayer {
public:
    static bool play(const QString& file);
};

} // namespace platform::ui
