/*
 * Serializes the builder's fields into package bytes in a fixed order: the magic, a version only
 * for "PKG2", one start-flag byte, the ProgID and name as fixed 255-byte text fields, then the
 * library behind its length. For "PKG2" it adds a one-byte extras count and, for each extra, its
 * name, length and content. Each stored length can be set apart from the real size, so
 * inconsistent packages can be built too.
 */
#include "tests/support/PackageBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace testsupport {

namespace {

QByteArray field(const QString& text) {
    // Truncates to 255 Latin-1 bytes and pads with spaces, so the field is always 255 bytes;
    // "testplugin" gets 245 spaces.
    QByteArray b = text.toLatin1().left(255);
    return b + QByteArray(255 - b.size(), ' ');
}

QByteArray int32(qint32 v) {
    // Little-endian with two's complement for negatives: 300 gives 2C 01 00 00, and -1 gives FF FF
    // FF FF.
    const auto u = quint32(v);
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((u >> (8 * i)) & 0xff);
    return b;
}

} // namespace

QByteArray PackageBuilder::testPluginLibrary() {
    QFile f(QStringLiteral(ARDOVAN_LIB_DIR "/ardovan_testplugin.so"));
    // An unreadable file yields an empty library rather than an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray PackageBuilder::build() const {
    const bool pkg2 = magic == "PKG2";
    QByteArray out = magic;
    if (pkg2)
        out += int32(version);
    out += char(startFlag);
    out += field(progId);
    out += field(name);
    out += int32(libraryLength == -1 ? qint32(library.size()) : libraryLength);
    out += library;
    if (pkg2) {
        out += char(quint8(extras.size()));
        for (const Extra& e : extras) {
            out += field(e.name);
            out += int32(e.length == -1 ? qint32(e.content.size()) : e.length);
            // Names starting "M*" or "C*" still get their name and stored length, but no content
            // bytes follow, even if content is set.
            if (!e.name.startsWith(QLatin1String("M*")) && !e.name.startsWith(QLatin1String("C*")))
                out += e.content;
        }
    }
    return out;
}

QString PackageBuilder::writeTo(const QString& path) const {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // If the file cannot be opened, nothing is written but the path is still returned.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(build());
    return path;
}

} // namespace testsupport
