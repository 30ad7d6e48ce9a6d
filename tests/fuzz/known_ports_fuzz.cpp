// The known-ports file portid.lst (edited by hand, and by the settings window's port list):
// any content is read without harm; what was read is written and read back unchanged; and the
// connection table's lookup agrees with the entries it was given.
#include "FuzzCheck.h"
#include "host/settings/PortList.h"
#include "host/tools/KnownPorts.h"

#include <cstddef>
#include <cstdint>

#include <QDir>
#include <QFile>

using ardovan::KnownPorts;
using ardovan::PortList;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString folder = fuzz::scratchFolder() + QStringLiteral("/ports");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + PortList::fileName();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            return 0;
    }
    const QStringList first = PortList::read(path);
    FUZZ_CHECK(PortList::write(path, first), "the list could not be written");
    const QStringList second = PortList::read(path);
    FUZZ_CHECK(second == first,
               "a write changed the entries: " + fuzz::show(first.join(QLatin1Char('|'))) + " -> " +
                   fuzz::show(second.join(QLatin1Char('|'))));
    FUZZ_CHECK(PortList::write(path, second), "the list could not be written again");
    FUZZ_CHECK(PortList::read(path) == first, "a second write changed the entries");

    // The table's lookup: the last entry of a port wins; a description ends at a further Tab.
    const KnownPorts ports(first);
    QHash<int, QString> expected;
    for (const QString& entry : first) {
        QString port, description;
        PortList::split(entry, &port, &description);
        if (!entry.contains(QLatin1Char('\t')))
            continue;
        const qint64 number = KnownPorts::leadingNumber(port);
        if (number >= 0 && number <= 65535)
            expected.insert(int(number), description.section(QLatin1Char('\t'), 0, 0));
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        FUZZ_CHECK(ports.description(it.key()) == it.value(),
                   "the lookup of port " + QString::number(it.key()) + " differs");
    return 0;
}
