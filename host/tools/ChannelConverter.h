#pragma once

#include <QString>

namespace ardovan {

// 2.4 GHz Wi-Fi channels and their centre frequencies: channel c is 2412 + (c - 1) x 5 MHz,
// except channel 14, which lies apart at 2484 MHz.
class ChannelConverter {
public:
    static constexpr double Channel14Frequency = 2484;

    struct Result {
        double channel = 0;
        double frequency = 0;
        bool outOfRange = false; // a frequency outside 2400 to 2483.5 MHz
        QString info;            // "Channel: 6 <> Frequency: 2437 Mhz"
    };

    // From a channel text; one that is no number gives channel and frequency 0.
    static Result fromChannel(const QString& text);
    // From a frequency text in MHz; the channel is not rounded (2440 gives 6.6). One that is
    // no number gives channel and frequency 0.
    static Result fromFrequency(const QString& text);

    // A number as the window shows it: "6", "6.6", "2439.5".
    static QString numberText(double value);
};

} // namespace ardovan
