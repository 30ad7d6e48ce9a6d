#include "host/shell/DefaultHostWindows.h"

#include "host/devforms/Form1.h"
#include "host/devforms/TraceRoute.h"
#include "host/devforms/arLookUp.h"
#include "host/devforms/frmPing.h"
#include "host/devforms/frmTracert.h"
#include "host/devforms/frmUser.h"
#include "host/devforms/frmWNETStatus.h"
#include "host/plugins/frmPlugins.h"
#include "host/popups/frmAbout.h"
#include "host/core/HostContext.h"
#include "host/core/UnexpectedError.h"
#include "host/shell/frmArdovan.h"
#include "host/shell/HostIcons.h"
#include "host/settings/PortList.h"
#include "host/core/FolderPath.h"
#include "host/tools/MapSettings.h"
#include "host/tools/frmConverters.h"
#include "host/tools/frmIPTable.h"
#include "host/tools/frmNetTools.h"
#include "host/tools/frmNetstat.h"
#include "host/tools/frmPinger.h"
#include "platform/core/Paths.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowFront.h"

#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>

namespace ardovan {

using platform::ui::WindowFront;

DefaultHostWindows::DefaultHostWindows(HostContext& host) : m_host(host), m_settingsHost(host) {}

DefaultHostWindows::~DefaultHostWindows() {
    for (QPointer<QWidget>* tool : {&m_netstat, &m_ipTable, &m_converter, &m_pinger})
        delete tool->data();
    if (m_map) {
        // The end of its input tells the map to close; one that does not is ended.
        m_map->closeWriteChannel();
        if (!m_map->waitForFinished(5000)) {
            m_map->kill();
            m_map->waitForFinished(1000);
        }
        delete m_map.data();
    }
    for (QPointer<QWidget>& form : m_devForms)
        delete form.data();
    delete m_extras.data();
    delete m_accessPoints.data();
    frmSettings::closeNow(m_settings);
    delete m_panel.data();
}

frmPlugins* DefaultHostWindows::extrasManager() {
    if (!m_extras) {
        PluginHostLinks links;
        links.refreshMenus = [this] {
            if (frmArdovan* main = qobject_cast<frmArdovan*>(m_host.mainWindow()))
                main->RefreshMenus();
        };
        links.refreshPanel = [this] { refreshPanelList(); };
        links.terminateHost = [this] {
            if (frmArdovan* main = qobject_cast<frmArdovan*>(m_host.mainWindow()))
                main->TerminateHost();
        };
        m_extras = new frmPlugins(m_host.plugins(), links);
        m_extras->setAttribute(Qt::WA_DeleteOnClose);
    }
    return m_extras;
}

void DefaultHostWindows::showExtrasManager(bool giveFocus) {
    frmPlugins* w = extrasManager();
    WindowFront::bringToFront(w);
    if (giveFocus)
        w->setFocus();
}

bool DefaultHostWindows::installPackage(const QString& path, bool silent) {
    return extrasManager()->Install(path, silent) == PackageInstaller::Result::Installed;
}

bool DefaultHostWindows::installGroup(const QString& path, bool silent) {
    QString error;
    // A group file that cannot be read is the caller's failure, as the start-up reports it.
    if (!extrasManager()->InstallGroup(path, silent, &error))
        throw HostError{ErrFileNotFound, error};
    return true;
}

void DefaultHostWindows::loadPanel() {
    // Loaded hidden; it fills its home page and builds its list of components as it loads.
    if (!m_panel)
        m_panel = new frmUI([this](frmUI& panel) {
            frmNetTools tools(
                [&panel](const QString& row, const QString& value) {
                    if (QLabel* label = panel.homeValue(row))
                        label->setText(value);
                },
                this);
        });
}

void DefaultHostWindows::showPanel() {
    loadPanel();
    WindowFront::bringToFront(m_panel);
}

void DefaultHostWindows::resetPanel() {
    if (m_panel)
        m_panel->Reset();
}

void DefaultHostWindows::refreshPanelList() {
    if (m_panel)
        m_panel->RefreshList();
}

void DefaultHostWindows::showSettings() {
    frmSettings::showOrRaise(m_settings, m_settingsHost);
}

void DefaultHostWindows::closeSettings() {
    frmSettings::closeNow(m_settings);
}

void DefaultHostWindows::showAbout() {
    frmAbout* box = qobject_cast<frmAbout*>(m_host.aboutBox());
    if (!box)
        box = new frmAbout(m_host);
    WindowFront::bringToFront(box);
}

void DefaultHostWindows::showTool(QPointer<QWidget>& slot,
                                  const std::function<QWidget*()>& create) {
    if (!slot) {
        slot = create();
        slot->setAttribute(Qt::WA_DeleteOnClose);
        // The tool windows have no icon of their own: they take the main window's.
        slot->setWindowIcon(HostIcons::programIcon());
    }
    WindowFront::bringToFront(slot);
}

void DefaultHostWindows::showConnections() {
    showTool(m_netstat, [this] {
        // The known ports are read at each load of the window.
        return new frmNetstat(
            PortList::read(AddBackslash(m_host.programFolder()) + PortList::fileName()));
    });
}

void DefaultHostWindows::showIpTable() {
    showTool(m_ipTable, [] { return new frmIPTable; });
}

void DefaultHostWindows::showChannelConverter() {
    showTool(m_converter, [] { return new frmConverters; });
}

void DefaultHostWindows::showLinkQuality() {
    showTool(m_pinger, [this] { return new frmPinger(m_host.echo()); });
}

void DefaultHostWindows::showAccessPoints() {
    // A window closed during its check is on its way out; the user gets a fresh one.
    if (m_accessPoints && !m_accessPoints->isClosing()) {
        WindowFront::bringToFront(m_accessPoints);
        return;
    }
    m_accessPoints = new nodecheckForm1(m_host);
    m_accessPoints->Form_Load();
}

void DefaultHostWindows::showMap() {
    // A second click brings the open map to the front.
    if (m_map && m_map->state() != QProcess::NotRunning) {
        m_map->write("show\n");
        return;
    }
    const QString address = MapSettings::routerStatsAddress(
        MapSettings::webServer(m_host.registry(), m_host.programFolder()));
    const QString program = mapProgram();
    auto* map = new QProcess;
    m_map = map;
    // Its output goes where ours goes; its errors too, and the last of them are kept to say why
    // a map that could not run ended. Its input stays ours.
    map->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    auto errors = std::make_shared<QByteArray>();
    QObject::connect(map, &QProcess::readyReadStandardError, map, [map, errors] {
        const QByteArray chunk = map->readAllStandardError();
        std::fwrite(chunk.constData(), 1, size_t(chunk.size()), stderr);
        *errors = (*errors + chunk).right(4096);
    });
    QObject::connect(map, &QProcess::finished, map,
                     [map, program, errors](int exitCode, QProcess::ExitStatus status) {
                         // 127: the system could not load what the program is built on (a
                         // library of the browser missing); it never showed a window.
                         if (status == QProcess::NormalExit && exitCode == 127)
                             tellMapCannotRun(program, missingPart(*errors));
                         map->deleteLater();
                     });
    QObject::connect(
        map, &QProcess::errorOccurred, map, [map, program](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            qWarning("ardovan: the map cannot start: %s", qPrintable(map->errorString()));
            map->deleteLater();
            tellMapCannotRun(program, QFileInfo::exists(program)
                                          ? map->errorString()
                                          : QStringLiteral("the program is missing"));
        });
    map->start(program, {address});
}

QString DefaultHostWindows::mapProgram() const {
    return m_mapProgram.isEmpty()
               ? platform::paths::executableDir() + QStringLiteral("/ardovan-map")
               : m_mapProgram;
}

QString DefaultHostWindows::missingPart(const QByteArray& errors) {
    // The loader's own words name the library: "...: error while loading shared libraries:
    // libQt6WebEngineWidgets.so.6: cannot open shared object file: ...".
    for (const QByteArray& line : errors.split('\n')) {
        const int at = line.indexOf("error while loading shared libraries:");
        if (at >= 0)
            return QString::fromLocal8Bit(line.mid(at)).trimmed();
    }
    return QStringLiteral("a library it needs is missing");
}

void DefaultHostWindows::tellMapCannotRun(const QString& program, const QString& why) {
    const QString text =
        QStringLiteral("The map cannot open: %1 could not be started (%2).\r\n"
                       "Install the map program (it comes with Ardovan, as %3) and the web "
                       "browser parts it needs (Qt WebEngine).")
            .arg(program, why, QFileInfo(program).fileName());
    // Not from inside the process object's own signal: the box waits for the user.
    QTimer::singleShot(0, QCoreApplication::instance(), [text] {
        platform::ui::Prompts::message(text, QStringLiteral("Ardovan"),
                                       platform::ui::PromptIcon::Warning);
    });
}

void DefaultHostWindows::showDevForm(DevForm form) {
    showTool(m_devForms[int(form)], [this, form]() -> QWidget* {
        switch (form) {
        case DevForm::Ping:
            return new frmPing;
        case DevForm::TraceRoute:
            return new frmTracert(TraceRoute::targets(m_host.backboneAddress(), m_host.registry(),
                                                      m_host.programFolder()));
        case DevForm::UserValidation:
            return new frmUser;
        case DevForm::AccessPointStatus:
            return new frmWNETStatus(m_host.echo(), m_host.programFolder());
        case DevForm::LookUp:
            return new arLookUp;
        case DevForm::Values:
            return new Form1(m_host.programFolder());
        }
        return nullptr;
    });
}

} // namespace ardovan
