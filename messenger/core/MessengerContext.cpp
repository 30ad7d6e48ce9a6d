#include "messenger/core/MessengerContext.h"

#include <QDir>

#include "messenger/chat/modChanWinManager.h"
#include "messenger/chat/modWinManager.h"
#include "messenger/core/modBasicIO.h"
#include "platform/core/Paths.h"

namespace telvora {

MessengerContext::MessengerContext(const QString& folder)
    : m_folder(QDir::cleanPath(folder.isEmpty() ? platform::paths::messengerDir() : folder)),
      m_installDefaults(std::make_shared<const InstallDefaults>(m_folder)),
      m_settings(m_installDefaults),
      m_nickDecode(path(QStringLiteral("System/perflix.lst")), m_errorTrap),
      m_winManager(std::make_unique<modWinManager>(m_errorTrap)),
      m_chanWinManager(std::make_unique<modChanWinManager>(m_errorTrap, &m_settings)) {}

MessengerContext::~MessengerContext() = default;

QString MessengerContext::path(const QString& relative) const {
    return modBasicIO::FixPath(m_folder) + relative;
}

bool MessengerContext::ensureFolders() const {
    bool ok = true;
    for (const char* sub : {"System", "Mail", "Received"})
        ok = platform::paths::ensureDir(path(QLatin1String(sub))) && ok;
    ok = m_pluginManager.seedDefaultList() && ok;
    ok = modEmotions::seedDefaultFile(path(modEmotions::fileName())) && ok;
    return m_installDefaults->seed() && ok;
}

} // namespace telvora
