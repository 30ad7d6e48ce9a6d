#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace testsupport {

// Builds plug-in packages byte by byte, the way the packaging tool lays them out, so tests can
// also build broken ones.
struct PackageBuilder {
    struct Extra {
        QString name; // "M*..." folder, "C*..." empty file, else a file
        QByteArray content;
        qint32 length = -1; // stored length; -1: the content's size
    };

    QByteArray magic = "PKG2";
    qint32 version = 0x010203;
    quint8 startFlag = 1;
    QString progId = QStringLiteral("Ardovan.TestPlugin");
    QString name = QStringLiteral("testplugin");
    QByteArray library = testPluginLibrary();
    qint32 libraryLength = -1; // -1: the library's size
    QList<Extra> extras;

    QByteArray build() const;
    // Writes the package (creating folders); returns the path.
    QString writeTo(const QString& path) const;

    // The bytes of the test plug-in library (a real component library).
    static QByteArray testPluginLibrary();
};

} // namespace testsupport
