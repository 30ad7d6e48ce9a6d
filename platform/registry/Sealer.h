#pragma once

#include <QString>

namespace platform {

// Protects secrets kept in the settings: sealed with a per-user key (a 0600 file in the
// config folder, made on first use). A sealed value reads as "sealed1:" + base64.
class Sealer {
public:
    static QString seal(const QString& clear);
    // The clear text of a sealed value. A value that was never sealed comes back unchanged;
    // one that cannot be opened (other key, damaged) comes back empty with *ok false.
    static QString unseal(const QString& stored, bool* ok = nullptr);
    static bool isSealed(const QString& stored);
    static QString keyFile();
};

} // namespace platform
