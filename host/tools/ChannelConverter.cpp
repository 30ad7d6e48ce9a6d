/*
 * Converts a typed channel or frequency into both values and an info line. number() accepts only
 * finite numbers from trimmed text, so anything else leaves the Result's zero defaults in place.
 */
#include "host/tools/ChannelConverter.h"

#include <cmath>

namespace ardovan {

namespace {

bool number(const QString& text, double* value) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

QString infoText(double channel, double frequency) {
    return QStringLiteral("Channel: ") + ChannelConverter::numberText(channel) +
           QStringLiteral(" <> Frequency: ") + ChannelConverter::numberText(frequency) +
           QStringLiteral(" Mhz");
}

} // namespace

QString ChannelConverter::numberText(double value) {
    // -0 compares equal to 0, so it is caught here as well.
    if (value == 0)
        return QStringLiteral("0"); // never "-0"
    return QString::number(value, 'g', 15);
}

ChannelConverter::Result ChannelConverter::fromChannel(const QString& text) {
    Result r;
    if (number(text, &r.channel))
        r.frequency = r.channel == 14 ? Channel14Frequency : 2412 + (r.channel - 1) * 5;
    r.info = infoText(r.channel, r.frequency);
    return r;
}

ChannelConverter::Result ChannelConverter::fromFrequency(const QString& text) {
    Result r;
    if (number(text, &r.frequency)) {
        // 0, the value for unreadable text, is never flagged; 2500 is.
        r.outOfRange = r.frequency != 0 && (r.frequency < 2400 || r.frequency > 2483.5);
        // For example, 2437 gives 6 and 2484 gives 14.
        r.channel = r.frequency == Channel14Frequency ? 14 : (r.frequency - 2412) / 5 + 1;
    }
    r.info = infoText(r.channel, r.frequency);
    return r;
}

} // namespace ardovan
