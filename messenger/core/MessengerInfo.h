#pragma once

#include <QString>

namespace telvora {

// What the messenger says about itself: its name, maker and version, the credits it hands the
// host and the statement of the main window's hidden about box.
class MessengerInfo {
public:
    static QString productName() { return QStringLiteral("Telvora"); }
    static QString companyName() { return QStringLiteral("Corvane Community Network"); }
    static int versionMajor() { return ARDOVAN_VERSION_MAJOR; }
    static int versionMinor() { return ARDOVAN_VERSION_MINOR; }
    static int versionRevision() { return ARDOVAN_VERSION_PATCH; }
    // "major.minor.revision", each without leading zeros.
    static QString versionText() {
        return QStringLiteral("%1.%2.%3")
            .arg(versionMajor())
            .arg(versionMinor())
            .arg(versionRevision());
    }
    // The about box puts "Written by: " before it.
    static QString creditsAuthor() {
        return QStringLiteral("the Telvora developers of the Corvane network");
    }
    static QString creditsCopyright() {
        return QStringLiteral("Copyright (c) the Corvane Community Network");
    }
    static QString aboutStatement() {
        return QStringLiteral("Written by the Telvora developers for the members of the Corvane "
                              "network of Lindevar. You may pass it on to other members freely, "
                              "unchanged and free of charge.");
    }
};

} // namespace telvora
