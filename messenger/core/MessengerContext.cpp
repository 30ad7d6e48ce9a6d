/*
 * Builds and tears down one messenger's context. The constructor resolves the folder first and
 * then wires the modules that need its paths, the error trap or the settings. The destructor runs
 * the registered unload steps and then deletes whatever windows are still alive in the slots.
 * ensureFolders creates the subfolders and seeds the delivered files, reporting one overall
 * result.
 */
#include "messenger/core/MessengerContext.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "messenger/core/PeerAddressWait.h"
#include "messenger/core/SlicedWork.h"
#include "messenger/core/modBasicIO.h"
#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"
#include "messenger/core/modAnnounceManager.h"
#include "messenger/core/modMailManager.h"
#include "platform/core/Paths.h"

namespace telvora {

// Members are initialised in their header order, not in this list's order. m_folder is declared
// first, so the path() calls below already see it, and m_installDefaults comes before m_settings,
// which receives it. An empty argument falls back to platform::paths::messengerDir(). cleanPath
// drops a trailing separator, so "/home/a/Telvora/" becomes "/home/a/Telvora".
MessengerContext::MessengerContext(const QString& folder)
    : m_folder(QDir::cleanPath(folder.isEmpty() ? platform::paths::messengerDir() : folder)),
      m_installDefaults(std::make_shared<const InstallDefaults>(m_folder)),
      m_settings(m_installDefaults),
      m_nickDecode(path(QStringLiteral("System/perflix.lst")), m_errorTrap),
      m_friends(path(QStringLiteral("System/Friends.lst")), m_errorTrap),
      m_winManager(std::make_unique<modWinManager>(m_errorTrap)),
      m_chanWinManager(std::make_unique<modChanWinManager>(m_errorTrap, &m_settings)),
      m_mailManager(std::make_unique<modMailManager>()),
      m_announceManager(std::make_unique<modAnnounceManager>()),
      m_peerAddressWait(std::make_unique<PeerAddressWait>()),
      m_slicedWork(std::make_unique<SlicedWork>()) {}

MessengerContext::~MessengerContext() {
    // The windows use the context: they go first.
    for (const auto& step : m_unloadSteps)
        step.second();
    // A QPointer yields null once its widget is gone, and deleting null does nothing, so windows
    // already destroyed elsewhere are skipped.
    delete m_emoticonPicker.data();
    delete m_mainWindow.data();
    for (const QPointer<QWidget>& window : std::as_const(m_unloaded))
        delete window.data();
    delete m_windowBar.data();
    delete m_transferStatus.data();
    delete m_sendFile.data();
    delete m_fileReceiver.data();
}

void MessengerContext::onUnload(const QString& key, std::function<void()> unload) {
    // The first registration for a key wins; later ones with the same key are dropped, so each
    // key's step runs once.
    for (const auto& step : m_unloadSteps) {
        if (step.first == key)
            return;
    }
    m_unloadSteps.emplace_back(key, std::move(unload));
}

void MessengerContext::setMailManager(std::unique_ptr<modMailManager> manager) {
    // A null argument keeps the current manager, so mailManager() goes on returning the one made
    // in the constructor or the last one set.
    if (manager)
        m_mailManager = std::move(manager);
}

void MessengerContext::setAnnounceManager(std::unique_ptr<modAnnounceManager> manager) {
    if (manager)
        m_announceManager = std::move(manager);
}

QString MessengerContext::path(const QString& relative) const {
    return modBasicIO::FixPath(m_folder) + relative;
}

namespace {

// Copies a delivered file into the installation when it has none.
bool seedFile(const QString& delivered, const QString& target) {
    // An existing file is kept as it is and counts as success, even when it differs from the
    // delivered copy.
    if (QFile::exists(target))
        return true;
    QFile in(delivered);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and moves it into place only on commit, so the target
    // is either complete or absent.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(in.readAll());
    return out.commit();
}

} // namespace

bool MessengerContext::ensureFolders() const {
    bool ok = true;
    // ok stands after the call, so every step runs even after an earlier one failed; the result is
    // false if any failed.
    for (const char* sub : {"System", "Mail", "Received"})
        ok = platform::paths::ensureDir(path(QLatin1String(sub))) && ok;
    ok = seedFile(QStringLiteral(":/telvora/perflix.lst"),
                  path(QStringLiteral("System/perflix.lst"))) &&
         ok;
    ok = m_pluginManager.seedDefaultList() && ok;
    ok = modEmotions::seedDefaultFile(path(modEmotions::fileName())) && ok;
    return m_installDefaults->seed() && ok;
}

} // namespace telvora
