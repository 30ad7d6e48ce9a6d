// Registers or unregisters the component classes of a plug-in library for the current user.
//   regsvr [/s] [/u] <library>
#include "platform/com/ClassRegistry.h"

#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

// Options match in any case and in slash or dash form. The first other argument is the library and
// any later ones are ignored. The exit code is 2 when no library is given, 1 when registration
// fails and 0 on success.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool silent = false;
    bool unregister = false;
    QString library;
    const QStringList args = app.arguments().mid(1);
    for (const QString& a : args) {
        const QString l = a.toLower();
        if (l == QLatin1String("/s") || l == QLatin1String("-s"))
            silent = true;
        else if (l == QLatin1String("/u") || l == QLatin1String("-u"))
            unregister = true;
        else if (library.isEmpty())
            library = a;
    }
    if (library.isEmpty()) {
        std::fprintf(stderr, "usage: regsvr [/s] [/u] <library>\n");
        return 2;
    }
    // /u selects unregisterServer. Either call returns ok, a message and a list of ProgIDs; errors
    // go to stderr even with /s.
    const platform::com::RegistrationResult r =
        unregister ? platform::com::ClassRegistry::unregisterServer(library)
                   : platform::com::ClassRegistry::registerServer(library);
    if (!r.ok) {
        std::fprintf(stderr, "regsvr: %s\n", qPrintable(r.message));
        return 1;
    }
    if (!silent)
        std::printf("%s (%s)\n", qPrintable(r.message), qPrintable(r.progIds.join(QStringLiteral(", "))));
    return 0;
}
