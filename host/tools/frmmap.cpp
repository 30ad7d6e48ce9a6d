#include "host/tools/frmmap.h"

#include "host/core/ToolCaption.h"
#include "platform/ui/WindowPlacement.h"

#include <unistd.h>

#include <QResizeEvent>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace ardovan {

namespace {

// Before the process's first browser starts (QTWEBENGINE_DISABLE_SANDBOX is read then, once):
// Chromium will not run its sandbox for root (it ends with "Running as root without
// --no-sandbox is not supported"), and root is how the program runs on test machines under
// Xvfb. So for root, and only for root, the sandbox goes off; an ordinary user keeps it.
void prepareBrowserProcess() {
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

} // namespace

frmmap::frmmap(const QString& address, QWidget* parent) : QWidget(parent) {
    setWindowTitle(toolCaption(QStringLiteral("Map of Lindevar")));
    prepareBrowserProcess();
    // A profile of the window's own and off the record: nothing of the page is written to the
    // member's home, and closing the window can release every part of the browser. Software
    // rendering is the browser's own choice where there is no GPU.
    m_profile = new QWebEngineProfile(this);
    m_web = new QWebEngineView(this);
    m_web->setObjectName(QStringLiteral("Web"));
    m_web->setPage(new QWebEnginePage(m_profile, m_web));
    // A page that fails to load shows the browser's error page in the window, never a box.
    m_web->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, true);
    resize(760, 540);
    platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::Centre);
    Form_Load(address);
}

frmmap::~frmmap() {
    // The page must go before its profile, or the browser keeps the profile's parts alive.
    delete m_web.data();
    delete m_profile.data();
}

QWebEngineView* frmmap::Web() const {
    return m_web;
}

QWebEngineProfile* frmmap::profile() const {
    return m_profile;
}

void frmmap::Form_Load(const QString& address) {
    if (address.isEmpty()) {
        m_web->setHtml(QStringLiteral("<html><body><p>The web server setting does not make a "
                                      "valid address.</p></body></html>"));
        return;
    }
    m_web->load(QUrl(address));
}

void frmmap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The browser sits at the top left corner and takes the whole window.
    m_web->setGeometry(0, 0, width(), height());
}

} // namespace ardovan
