#include "messenger/core/MessengerContext.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "messenger/chat/frmEmoticons.h"
#include "messenger/chat/frmPM.h"
#include "messenger/chat/frmPopup.h"
#include "messenger/chat/modChanWinManager.h"
#include "messenger/chat/modWinManager.h"
#include "messenger/core/Form1.h"
#include "messenger/core/modBasicIO.h"
#include "messenger/core/modSysPMHandle.h"
#include "messenger/mail/PeerAddressWait.h"
#include "messenger/mail/modAnnounceManager.h"
#include "messenger/mail/modMailManager.h"
#include "platform/core/Paths.h"

namespace telvora {

MessengerContext::MessengerContext(const QString& folder)
    : m_folder(QDir::cleanPath(folder.isEmpty() ? platform::paths::messengerDir() : folder)),
      m_installDefaults(std::make_shared<const InstallDefaults>(m_folder)),
      m_settings(m_installDefaults),
      m_nickDecode(path(QStringLiteral("System/perflix.lst")), m_errorTrap),
      m_winManager(std::make_unique<modWinManager>(m_errorTrap)),
      m_chanWinManager(std::make_unique<modChanWinManager>(m_errorTrap, &m_settings)),
      m_mailManager(std::make_unique<modMailManager>()),
      m_announceManager(std::make_unique<modAnnounceManager>()),
      m_peerAddressWait(std::make_unique<PeerAddressWait>()) {
    m_services.SysErr = [this] { modSysPMHandle(*this).SysErr(); };
}

MessengerContext::~MessengerContext() {
    // The windows use the context: they go first.
    frmPM::unloadAll(*this);
    delete m_emoticonPicker.data();
    delete m_mainWindow.data();
    for (const QPointer<Form1>& window : std::as_const(m_unloaded))
        delete window.data();
    delete m_windowBar.data();
}

void MessengerContext::setMailManager(std::unique_ptr<modMailManager> manager) {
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
    if (QFile::exists(target))
        return true;
    QFile in(delivered);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(in.readAll());
    return out.commit();
}

} // namespace

bool MessengerContext::ensureFolders() const {
    bool ok = true;
    for (const char* sub : {"System", "Mail", "Received"})
        ok = platform::paths::ensureDir(path(QLatin1String(sub))) && ok;
    ok = seedFile(QStringLiteral(":/telvora/perflix.lst"),
                  path(QStringLiteral("System/perflix.lst"))) &&
         ok;
    ok = m_pluginManager.seedDefaultList() && ok;
    ok = modEmotions::seedDefaultFile(path(modEmotions::fileName())) && ok;
    return m_installDefaults->seed() && ok;
}

frmPopup* MessengerContext::windowBar() const {
    return m_windowBar.data();
}

void MessengerContext::showWindowBar() {
    if (!m_windowBar) {
        m_windowBar = new frmPopup(*this);
        m_windowBar->setTimerScale(m_timerScale);
    }
    m_windowBar->show();
}

Form1* MessengerContext::mainWindow() const {
    return m_mainWindow.data();
}

Form1& MessengerContext::loadMainWindow() {
    if (!m_mainWindow) {
        m_mainWindow = new Form1(*this);
        m_mainWindow->Form_Load();
    }
    return *m_mainWindow;
}

void MessengerContext::unloadMainWindow() {
    Form1* window = m_mainWindow;
    if (!window)
        return;
    m_mainWindow = nullptr;
    m_unloaded.append(window);
    window->unload();
}

} // namespace telvora
