/*
 * Runs the host's whole life from its hidden window. Form_Load takes the single-instance lock,
 * creates the hub, loads plug-ins, reads settings, registers the instance message, starts the
 * probe timer and builds the tray. shutdown undoes this in reverse, and every ending reaches it:
 * closeEvent, TerminateHost, a failed start or the destructor. Hub messages for the core or for
 * all go through MsgDB_MessageBroadcasted. tmrTaskAni cycles four tray frames from IconBase, and
 * each NetDetect run ends in probeFinished, which moves IconBase and the tooltip. Menu rebuilds
 * asked for mid-build or while the menu is open wait in m_rebuildPending.
 */
#include "host/shell/frmArdovan.h"

#include "host/popups/frmAbout.h"
#include "host/popups/frmMsgHost.h"
#include "host/shell/Bookmarks.h"
#include "host/core/HostContext.h"
#include "host/shell/HostIcons.h"
#include "host/shell/SingleInstance.h"
#include "host/shell/WirelessProbe.h"
#include "host/shell/cLogo.h"
#include "host/shell/fSysTray.h"
#include "platform/hub/HubProtocol.h"
#include "platform/ui/Prompts.h"

#include <algorithm>
#include <exception>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>

namespace ardovan {

namespace hub = platform::hub;

namespace {

// Image-list index given to every plug-in item and to the separator that precedes them.
constexpr int MenuIconPlugin = 31;
// With SideStripTwips at 255 this makes the side strip 255 / 15 = 17 pixels wide.
constexpr int TwipsPerPixel = 15;

// Restores the pointer however a stretch of start-up ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    // m_on makes a second restore a no-op, so an early restore followed by the destructor pops the
    // override cursor only once.
    void restore() {
        if (m_on)
            QApplication::restoreOverrideCursor();
        m_on = false;
    }

private:
    bool m_on = true;
};

} // namespace

// SingleInstance and WirelessProbe take this window as parent, so Qt deletes them with it.
frmArdovan::frmArdovan(HostContext& host, QWidget* parent)
    : QWidget(parent), m_host(host), m_commands(host), m_instance(new SingleInstance(this)),
      m_probe(new WirelessProbe(host, this)) {
    setWindowTitle(QStringLiteral("ARdovan System Tray Component"));
    // Closing this window does not quit the application by itself; the process ends through
    // shutdown and m_host.endProcess.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowIcon(HostIcons::programIcon());
    // Every window without an icon of its own (the components panel among them) shows the
    // program's.
    QApplication::setWindowIcon(HostIcons::programIcon());
    m_host.setMainWindow(this);

    // The timers are only connected here; Form_Load sets their intervals and starts them.
    connect(&tmrTaskAni, &QTimer::timeout, this, &frmArdovan::tmrTaskAni_Timer);
    connect(&NetDetect, &QTimer::timeout, this, &frmArdovan::NetDetect_Timer);
    connect(m_instance, &SingleInstance::messageReceived, this, &frmArdovan::onInstanceMessage);
    connect(m_probe, &WirelessProbe::finished, this, &frmArdovan::probeFinished);
}

frmArdovan::~frmArdovan() {
    // Runs only when no shutdown has happened and the instance lock is held, so an instance that
    // lost the lock race releases nothing.
    if (!m_shutDown && m_instance->isLocked())
        shutdown(0);
}

frmArdovan::StartResult frmArdovan::Form_Load(const QString& commandLineText) {
    AnimFrame = 0;
    IconBase = 1;
    LastWirelessState = true;
    // The animation starts before the lock check, so the AlreadyRunning path has to stop it again.
    tmrTaskAni.setInterval(m_host.scaled(500));
    tmrTaskAni.start();
    if (!m_msgHost)
        m_msgHost = new frmMsgHost(m_host, this);

    const CommandLine commandLine = CommandLine::parse(commandLineText);
    try {
        // Losing the lock sets m_ended without any shutdown: no hub exists and no plug-in is
        // loaded yet, so there is nothing to undo.
        if (!m_instance->tryLock()) {
            tmrTaskAni.stop();
            m_ended = true;
            return StartResult::AlreadyRunning;
        }

        // The hub must exist before plug-ins load. Erroreus goes to the same handler as
        // ClientTerminated, so a client in error is treated as ended.
        platform::Hub* db = m_host.createMsgDB();
        connect(db, &platform::Hub::MessageBroadcasted, this,
                &frmArdovan::MsgDB_MessageBroadcasted);
        connect(db, &platform::Hub::ClientTerminated, this, &frmArdovan::MsgDB_ClientTerminated);
        connect(db, &platform::Hub::Erroreus, this, &frmArdovan::MsgDB_ClientTerminated);

        // Install modes load plug-ins with true, do the install and end the host before any tray
        // exists.
        if (commandLine.mode == CommandLine::Mode::InstallPackage ||
            commandLine.mode == CommandLine::Mode::InstallGroup) {
            m_host.plugins().LoadPlugins(true);
            if (commandLine.mode == CommandLine::Mode::InstallPackage)
                m_host.windows().installPackage(commandLine.path, true);
            else
                m_host.windows().installGroup(commandLine.path, true);
            TerminateHost();
            return StartResult::Ended;
        }

        m_host.plugins().LoadPlugins(false);

        // The wait cursor's destructor runs while the exception unwinds out of this block, so any
        // error box below appears with the normal pointer.
        WaitCursor wait;
        RegisterAppSettings();

        quint32 message = 0;
        // Each attempt returns 0 on failure. After ten zeros the HostError below leads to the
        // error box, shutdown(1) and Failed.
        for (int attempt = 0; attempt < 10 && message == 0; ++attempt)
            message = m_instance->registerMessage(HostContext::instanceMessageName());
        if (message == 0)
            throw HostError{ErrRegisterMessages, QStringLiteral("Couldn't register messages.")};
        m_host.InstanceMessage = message;

        // For example, 10 seconds becomes 10000 ms before scaling.
        NetDetect.setInterval(m_host.scaled(m_host.probeIntervalSeconds * 1000));
        NetDetect.start();

        BuildTrayMenu(true);
    } catch (const HostError& error) {
        ShowUnexpectedError(error, QStringLiteral("0000"));
        // Without a tray nobody could reach this host any more: end it rather than leave an
        // invisible instance holding the lock.
        shutdown(1);
        return StartResult::Failed;
    } catch (const std::exception& e) {
        // Any other standard exception is wrapped as ErrObjectDefined and carries its what() text.
        ShowUnexpectedError(HostError{ErrObjectDefined, QString::fromLocal8Bit(e.what())},
                            QStringLiteral("0000"));
        shutdown(1);
        return StartResult::Failed;
    }

    // From here on the tray exists, so a failure is only reported and the host keeps running.
    try {
        SideStripDraw();
        // Probes once at once rather than waiting a full interval for the first wireless state.
        NetDetect_Timer();
        if (commandLine.mode == CommandLine::Mode::Uninstalled) {
            platform::ui::Prompts::message(QStringLiteral("Uninstall completed!"),
                                           QStringLiteral("Uninstaller"),
                                           platform::ui::PromptIcon::Information);
            m_host.windows().showExtrasManager(false);
        } else if (commandLine.mode == CommandLine::Mode::Reinstall) {
            m_host.windows().showExtrasManager(true);
            m_host.windows().installPackage(commandLine.path, false);
        }
        // The panel loads only if none of the steps above has ended the host.
        if (!m_ended)
            m_host.windows().loadPanel();
    } catch (const HostError& error) {
        ShowUnexpectedError(error, QStringLiteral("0000"));
    } catch (const std::exception& e) {
        ShowUnexpectedError(HostError{ErrObjectDefined, QString::fromLocal8Bit(e.what())},
                            QStringLiteral("0000"));
    }
    if (m_ended)
        return StartResult::Ended;
    // The first event after start-up is handled by the host's own loop.
    QTimer::singleShot(0, this,
                       [this] { m_mainLoopLevel = QThread::currentThread()->loopLevel(); });
    return StartResult::Running;
}

void frmArdovan::RegisterAppSettings() {
    using platform::HostRegistry;
    HostRegistry& reg = m_host.registry();
    const QString version = HostContext::versionText();
    const QString key = QStringLiteral("\\Ardovan");
    reg.set(QStringLiteral("\\Components"), QStringLiteral("ardovan"), version, HostRegistry::Text);
    reg.set(key, QStringLiteral("App Version"), version, HostRegistry::Text);
    reg.set(key, QStringLiteral("App Name"),
            QFileInfo(QCoreApplication::applicationFilePath()).fileName(), HostRegistry::Text);

    const QString storedPath =
        reg.get(key, QStringLiteral("App Path"), HostRegistry::Text).toString();
    // A path that is blank or whose target no longer exists is replaced by the program folder.
    if (storedPath.trimmed().isEmpty() || !QFileInfo::exists(storedPath))
        reg.set(key, QStringLiteral("App Path"), m_host.programFolder(), HostRegistry::Text);

    const QString tip = reg.get(key, QStringLiteral("MenuCommentTip")).toString().trimmed();
    m_host.ToolTipBase = tip.isEmpty() ? QStringLiteral("ARdovan") : tip;

    bool numeric = false;
    const qint64 sounds =
        reg.get(key, QStringLiteral("Play Sounds")).toString().trimmed().toLongLong(&numeric);
    // Only a numeric 0 turns sounds off. Missing, blank or non-numeric text such as "abc" leaves
    // them on.
    m_host.PlaySounds = !numeric || sounds != 0;

    // Missing or non-numeric gives 10 seconds. For example, "120" becomes 60 and "1" becomes 3.
    const qint64 seconds = reg.get(key, QStringLiteral("Check connection interval"))
                               .toString()
                               .trimmed()
                               .toLongLong(&numeric);
    // The settings slider offers 3 to 60 seconds; anything else stored is taken to that range.
    m_host.probeIntervalSeconds = !numeric ? 10 : int(std::clamp<qint64>(seconds, 3, 60));
}

void frmArdovan::onInstanceMessage(qint64 wParam) {
    // Any other wParam carried by the instance message is ignored.
    if (wParam != ShutdownRequest)
        return;
    // Answer the sender first; the shutdown runs from the event loop.
    QTimer::singleShot(0, this, &frmArdovan::requestClose);
}

void frmArdovan::requestClose() {
    // Once shutdown has run, further requests do nothing.
    if (m_shutDown)
        return;
    // Nobody is there to answer a box at logout: open boxes and dialogs take their safe answer
    // (a later one too), which ends their loops.
    platform::ui::Prompts::setClosing(true);
    // A modal loop (a message box, a dialog) may have a plug-in's or a window's code below it
    // on the stack, and the shutdown deletes them: wait until that loop has ended.
    if (m_mainLoopLevel < 0 || QThread::currentThread()->loopLevel() > m_mainLoopLevel) {
        // Polls every 20 ms until the host's loop level is known and no nested loop is above it.
        QTimer::singleShot(20, this, &frmArdovan::requestClose);
        return;
    }
    // close() reaches closeEvent, which performs shutdown(0).
    close();
}

void frmArdovan::closeEvent(QCloseEvent* event) {
    // The close is always accepted; nothing here can veto it.
    event->accept();
    shutdown(0);
}

void frmArdovan::TerminateHost() {
    shutdown(0);
}

void frmArdovan::shutdown(int code) {
    // A repeated call only passes on to endProcess, which keeps the first exit code.
    if (m_shutDown) {
        endProcess(code);
        return;
    }
    m_shutDown = true;
    // The timers stop first so no tick touches the tray or probe while they are torn down.
    tmrTaskAni.stop();
    NetDetect.stop();
    // The tray may be below us on the stack (its menu is open, or its own click asked for the
    // shutdown): the icon goes now, the object once control is back in the event loop.
    if (fSysTray* tray = m_tray.data()) {
        m_tray = nullptr;
        // Cuts the dying tray's signals, so a click still queued cannot dispatch a command during
        // shutdown.
        tray->disconnect(this);
        tray->trayIcon()->hide();
        tray->deleteLater();
    }
    m_instance->unregisterMessage();
    // The plug-ins' settings pages go before the plug-ins do.
    m_host.windows().closeSettings();
    if (platform::Hub* db = m_host.MsgDB()) {
        // The hub is still alive here; it is dropped only after the plug-ins are released.
        db->broadcast(hub::HubShutdown, hub::HubAddressCore, hub::HubAddressAll,
                      QStringLiteral("Core"));
        m_host.windows().resetPanel();
    }
    m_host.plugins().releaseAll();
    m_host.plugins().purgeReleased();
    m_host.dropMsgDB();
    // The lock goes last, so a new instance cannot take it while plug-ins or the hub still exist.
    m_instance->unlock();
    endProcess(code);
}

void frmArdovan::endProcess(int code) {
    // The first call wins: m_exitCode and the m_host.endProcess callback see only the first code.
    if (m_ended)
        return;
    m_ended = true;
    m_exitCode = code;
    if (m_host.endProcess)
        m_host.endProcess(code);
}

void frmArdovan::MsgDB_MessageBroadcasted(platform::HubMessage& m) {
    // Only messages addressed to the core or to all are handled.
    if (m.DstID != hub::HubAddressCore && m.DstID != hub::HubAddressAll)
        return;
    // A failure while handling one message ends that handling only.
    try {
        switch (m.MsgID) {
        case hub::HubMenuAdd:
            addPluginMenuItem(m.SrcID, m.Parameters);
            break;
        case hub::HubPopupShow:
            showPluginPopup(m.SrcID, m.Parameters);
            break;
        case hub::HubPing:
            // answerPing writes its answer into m.Result through the reference, so the answer
            // travels back with the message.
            answerPing(m);
            break;
        case hub::HubCreditsAdd:
            if (frmAbout* about = qobject_cast<frmAbout*>(m_host.aboutBox()))
                about->StackText(platform::hubParam(m.Parameters, 0).toString(),
                                 platform::hubParam(m.Parameters, 1).toString(),
                                 platform::hubParam(m.Parameters, 2).toString(),
                                 platform::hubParam(m.Parameters, 3).toString());
            break;
        default:
            break;
        }
    } catch (...) {
        // Both ids are printed with %d.
        qWarning("ardovan: message %d from %d was not handled", m.MsgID, m.SrcID);
    }
}

void frmArdovan::MsgDB_ClientTerminated(qint32 SrcID, const QString&) {
    // Nothing happens unless the plug-in list's clientEnded returns true.
    if (!m_host.plugins().clientEnded(SrcID))
        return;
    // The ended plug-in may be below us on the stack: let go of it and rebuild the menu once
    // control is back in the event loop.
    QTimer::singleShot(0, this, [this] {
        m_host.plugins().purgeReleased();
        RefreshMenus();
    });
}

void frmArdovan::addPluginMenuItem(qint32 srcId, const QVariant& parameters) {
    // Source ids outside 0 to 255 and messages arriving while there is no tray are dropped.
    if (!m_tray || srcId < 0 || srcId > 255)
        return;
    const QString caption = platform::hubParam(parameters, 0).toString();
    // Only the low byte of the item number is kept; for example, 0x1234 becomes 0x34.
    const qint32 item = platform::hubParam(parameters, 1).toInt() & 0xFF;
    // Each BuildTrayMenu clears this flag, so the first plug-in item after a rebuild brings
    // exactly one separator with it.
    if (!PluginSeparatorAdded) {
        const int sep = m_tray->AddMenuItem(QStringLiteral("-"), false, 0, 0, MenuIconPlugin, false,
                                            true, QString());
        m_tray->setMenuOwnerDraw(sep, true);
        PluginSeparatorAdded = true;
    }
    const int index = m_tray->AddMenuItem(caption, false, hub::MenuItemData(srcId, item), 0,
                                          MenuIconPlugin, false, true, QString());
    m_tray->setMenuOwnerDraw(index, true);
}

void frmArdovan::RefreshMenus() {
    if (!m_tray)
        return;
    // While the menu is open the user's choice is told by its place in the item list: rebuild
    // once the menu has closed.
    if (m_building || m_tray->PopupMenuObject()->openMenu()) {
        m_rebuildPending = true;
        return;
    }
    BuildTrayMenu(false);
    SideStripDraw();
}

void frmArdovan::BuildTrayMenu(bool First) {
    m_building = true;
    // A new tray is made on the first build or after the old one was deleted; QPointer makes
    // m_tray null in that case.
    if (First || !m_tray) {
        auto* tray = new fSysTray(this);
        m_tray = tray;
        connect(tray, &fSysTray::MenuClick, this, &frmArdovan::m_frmSysTray_MenuClick);
        connect(tray, &fSysTray::SysTrayMouseDown, this,
                &frmArdovan::m_frmSysTray_SysTrayMouseDown);
        connect(tray, &fSysTray::SysTrayDoubleClick, this,
                &frmArdovan::m_frmSysTray_SysTrayDoubleClick);
        tray->Initialise(windowIcon());
        tray->setImageList(&HostIcons::menuImage);
        tray->setIconHandle(windowIcon());
        tray->setMenuHeaderStyle(1);
        tray->setMenuGradientHiLite(true);
        // This first tooltip states the internet setting; the next probeFinished replaces it with
        // the wireless state.
        tray->setToolTip(m_host.ToolTipBase + (m_host.services().isInternetConfigured()
                                                   ? QStringLiteral(" [Internet:online]")
                                                   : QStringLiteral(" [Internet:offline]")));
    } else {
        // Clear empties the items but keeps the icon and tooltip already set.
        m_tray->Clear();
        m_tray->setMenuHeaderStyle(1);
    }
    fSysTray& t = *m_tray;

    // Top-level items draw beside the side strip.
    auto top = [&t](const QString& caption, qint32 data, int icon, const QString& key) {
        const int i = t.AddMenuItem(caption, false, data, 0, icon, false, true, key);
        t.setMenuOwnerDraw(i, true);
        return i;
    };
    auto sub = [&t](const QString& caption, qint32 data, int parent, int icon, bool enabled = true,
                    const QString& key = QString(), bool isDefault = false) {
        return t.AddMenuItem(caption, isDefault, data, parent, icon, false, enabled, key);
    };

    top(QStringLiteral("-Extras"), 0, -1, QString());
    top(QStringLiteral("Extras Manager"), 1500, 31, QStringLiteral("ExtrasMan"));

    // Cleared before the request goes out, so the first plug-in answer adds the separator.
    PluginSeparatorAdded = false;
    if (platform::Hub* db = m_host.MsgDB())
        db->broadcast(hub::HubMenuRequest, hub::HubAddressCore, hub::HubAddressAll,
                      QStringLiteral("Core"));

    top(QStringLiteral("-Internet"), 0, -1, QString());
    const int email = top(QStringLiteral("Email"), 300, 0, QStringLiteral("New"));
    // Added disabled.
    sub(QStringLiteral("Check for new"), 301, email, 15, false);
    sub(QStringLiteral("Compose new"), 302, email, 28, true, QStringLiteral("mailto:"));
    const int bookmarks = top(QStringLiteral("BookMarks"), 400, 12, QStringLiteral("Bookmarks"));
    t.setMenuHeaderStyle(0);
    // Every bookmark entry shares data 400 and is told apart by its address, passed as the key.
    // Headers and separators carry data 0 and no icon.
    for (const Bookmark& b : trayBookmarks()) {
        switch (b.kind) {
        case Bookmark::Kind::Entry:
            sub(b.caption, 400, bookmarks, b.icon, true, b.address, b.isDefault);
            break;
        case Bookmark::Kind::Header:
        case Bookmark::Kind::Separator:
            sub(b.caption, 0, bookmarks, -1);
            break;
        }
    }
    top(QStringLiteral("-"), 0, -1, QString());
    top(QStringLiteral("-Wireless"), 0, -1, QString());
    const int tools = top(QStringLiteral("Net Tools "), 1300, -1, QStringLiteral("Network-Tools"));
    sub(QStringLiteral("Connections"), 1301, tools, 21);
    sub(QStringLiteral("IP table"), 1302, tools, 21);
    sub(QStringLiteral("Channel/Frequency"), 1304, tools, 21);
    sub(QStringLiteral("Link Quality"), 1305, tools, 21);
    top(QStringLiteral("-(Lindevar)"), 0, -1, QString());
    top(QStringLiteral("Lindevar's APs"), 1401, 2, QStringLiteral("Access-Points"));
    top(QStringLiteral("Map of Lindevar"), 1402, 2, QStringLiteral("Access-Points2"));
    top(QStringLiteral("-"), 0, -1, QString());
    const int help = top(QStringLiteral("&Help"), 1100, 32, QStringLiteral("Help"));
    sub(QStringLiteral("About"), 1102, help, -1);
    sub(QStringLiteral("Feedback"), 1105, help, -1);
    sub(QStringLiteral("-"), 0, help, -1);
    sub(QStringLiteral("Web Site (Internet)"), 1103, help, -1);
    sub(QStringLiteral("Web Site (Wireless)"), 1104, help, -1);
    top(QStringLiteral("&Settings"), 1600, -1, QStringLiteral("Settings"));
    top(QStringLiteral("-"), 0, -1, QString());
    const int close = top(QStringLiteral("Close"), 1200, -1, QStringLiteral("Close"));
    t.setMenuHeaderStyle(0);
    sub(QStringLiteral("Exit Windows"), 1201, close, -1);
    sub(QStringLiteral("-Open windows"), 0, close, -1);
    sub(QStringLiteral("Minimize All"), 1202, close, -1);
    sub(QStringLiteral("Exit All"), 1203, close, 7, true, QStringLiteral("ExitAll"));
    sub(QStringLiteral("-Ardovan"), 0, close, -1);
    sub(QStringLiteral("E&xit Ardovan"), 1204, close, 11, true, QStringLiteral("Close"));
    sub(QStringLiteral("&Close Menu"), 1205, close, -1, true, QStringLiteral("SMenu"));

    m_building = false;
    // A refresh asked for during this build runs once more from the event loop, after the build
    // has returned.
    if (m_rebuildPending) {
        m_rebuildPending = false;
        QTimer::singleShot(0, this, &frmArdovan::RefreshMenus);
    }
}

void frmArdovan::SideStripDraw() {
    if (!m_tray)
        return;
    int items = 0;
    // Measures the level holding item 1, the top level, so the strip matches the menu as it stands
    // now; it must follow every rebuild.
    MenuHeightPixels = m_tray->MenuHeight(1, items);
    const int width = SideStripTwips / TwipsPerPixel;
    // At least 1 pixel high, so an empty menu still yields a valid pixmap; for example, 17 x 1.
    m_sideBar = QPixmap(width, std::max(1, MenuHeightPixels));
    m_sideBar.fill(Qt::black);
    cLogo logo;
    logo.DrawingObject = &m_sideBar;
    logo.setStartColor(0x000000);
    logo.setEndColor(0xFF0000);
    logo.Caption = QStringLiteral("Ardovan ") + HostContext::shortVersion();
    logo.hImageList = &HostIcons::menuImage;
    logo.IconIndex = 2;
    logo.Draw();
    m_tray->PopupMenuObject()->setSideStrip(m_sideBar);
}

void frmArdovan::NetDetect_Timer() {
    // A run still waiting for its echoes is not doubled.
    m_probe->start();
}

void frmArdovan::probeFinished(bool online) {
    // A probe that finishes after shutdown changes nothing.
    if (m_shutDown)
        return;
    if (m_tray)
        m_tray->setToolTip(m_host.ToolTipBase + (online ? QStringLiteral(" [Wireless:ONline]")
                                                        : QStringLiteral(" [Wireless:OFFline]")));
    // Online selects frames 5 to 8 and offline frames 1 to 4 for the next ticks.
    IconBase = online ? 5 : 1;
    // The popup only appears on a change. LastWirelessState starts true, so a first offline result
    // shows it and a first online one does not.
    if (online == LastWirelessState)
        return;
    if (m_msgHost)
        m_msgHost->Display(online ? QStringLiteral("Wireless connection is \r\nnow active")
                                  : QStringLiteral("Wireless connection is\r\n down"),
                           QStringLiteral("Wireless Connection"), 1,
                           HostIcons::trayPixmap(online ? 7 : 3), QString(), 0, false, false);
    LastWirelessState = online;
}

const QIcon& frmArdovan::trayFrame(int image) {
    // Clamped to 1 to TrayImageCount and made zero-based; for example, 0 gives frame 1. The
    // returned reference stays valid because the array lives as long as the window.
    QIcon& frame = m_trayFrames.at(size_t(std::clamp(image, 1, HostIcons::TrayImageCount) - 1));
    if (frame.isNull())
        frame = HostIcons::trayImage(image);
    return frame;
}

void frmArdovan::showFrameAsWindowIcon() {
    const QIcon& icon = trayFrame(m_trayImage);
    // Compares cache keys so the same frame is not set again.
    if (windowIcon().cacheKey() != icon.cacheKey())
        setWindowIcon(icon);
}

void frmArdovan::showEvent(QShowEvent* event) {
    showFrameAsWindowIcon();
    QWidget::showEvent(event);
}

void frmArdovan::tmrTaskAni_Timer() {
    // With IconBase 5 and AnimFrame 0 to 3 this runs 5, 6, 7, 8, then back to 5.
    m_trayImage = IconBase + AnimFrame;
    // Each frame is drawn once and shown again and again: the tick only hands it on.
    const QIcon& icon = trayFrame(m_trayImage);
    // The window's own icon follows the frames while the window is on screen. Hidden, as this
    // window is nearly always, it takes the frame of the moment when it shows: each change goes
    // to every child widget and to the display.
    if (isVisible())
        showFrameAsWindowIcon();
    if (m_tray)
        m_tray->setIconHandle(icon);
    // Wraps after 3, so exactly four frames from IconBase are shown.
    AnimFrame = AnimFrame >= 3 ? 0 : AnimFrame + 1;
}

void frmArdovan::showPluginPopup(qint32 srcId, const QVariant& parameters) {
    if (!m_msgHost)
        return;
    // Parameters: 0 text, 1 title, 2 and 5 masked to a byte, 3 picture, 4 key combined with the
    // source id, 6 and 7 flags.
    auto p = [&parameters](int i) { return platform::hubParam(parameters, i); };
    QPixmap icon;
    const QVariant picture = p(3);
    // A picture that cannot convert leaves a null pixmap.
    if (picture.canConvert<QPixmap>())
        icon = picture.value<QPixmap>();
    m_msgHost->Display(p(0).toString(), p(1).toString(), p(2).toInt() & 0xFF, icon,
                       hub::PopupKeyBuild(srcId, p(4).toString()), p(5).toInt() & 0xFF,
                       p(6).toBool(), p(7).toBool());
}

void frmArdovan::answerPing(platform::HubMessage& m) {
    platform::net::EchoReply reply;
    // Pings the address given as the parameters with the payload "LIVE", waiting at most the
    // scaled echo timeout.
    const qint32 result =
        m_host.echo().PingAddress(m.Parameters.toString(), QByteArrayLiteral("LIVE"), reply,
                                  m_host.scaled(EchoService::EchoTimeoutMs));
    // The five values are narrowed to qint16 or qint32 in this fixed order for the plug-in that
    // asked.
    m.Result = QVariantList{QVariant(qint16(result)), QVariant(qint32(reply.roundTripMs)),
                            QVariant(qint32(reply.status)), QVariant(qint32(reply.address)),
                            QVariant(qint16(reply.dataSize))};
}

void frmArdovan::m_frmSysTray_MenuClick(int index, const QString& key, qint32 id) {
    // TrayCommands decides what each index, key and data id does.
    m_commands.dispatch(index, key, id);
}

void frmArdovan::m_frmSysTray_SysTrayMouseDown(int button) {
    // Only button 2 opens the menu.
    if (button != 2 || !m_tray)
        return;
    // Opens the menu above the pointer: its height plus 20 pixels higher.
    m_tray->ShowMenu(0, -MenuHeightPixels - 20);
    // Once ShowMenu has returned, a rebuild held back while the menu was open runs now.
    if (m_rebuildPending && !m_building) {
        m_rebuildPending = false;
        RefreshMenus();
    }
}

void frmArdovan::m_frmSysTray_SysTrayDoubleClick(int button) {
    // A double click with button 1 opens the panel; other buttons do nothing.
    if (button == 1)
        m_host.windows().showPanel();
}

} // namespace ardovan
