#include "messenger/core/MessengerContext.h"

#include <QDir>

#include "messenger/core/modBasicIO.h"
#include "platform/core/Paths.h"

namespace telvora {

MessengerContext::MessengerContext(const QString& folder)
    : m_folder(QDir::cleanPath(folder.isEmpty() ? platform::paths::messengerDir() : folder)) {}

MessengerContext::~MessengerContext() = default;

QString MessengerContext::path(const QString& relative) const {
    return modBasicIO::FixPath(m_folder) + relative;
}

bool MessengerContext::ensureFolders() const {
    bool ok = true;
    for (const char* sub : {"System", "Mail", "Received"})
        ok = platform::paths::ensureDir(path(QLatin1String(sub))) && ok;
    return ok;
}

} // namespace telvora
