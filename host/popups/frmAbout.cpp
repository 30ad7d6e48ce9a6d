/*
 * Shows the About window: a fixed credits text in a read-only HTML view, plus credits that
 * plug-ins add through StackText. The constructor registers the window with the host as its about
 * box, broadcasts a credits request over the hub and processes pending events before the first
 * render. The destructor clears that registration only if it still points here. The text is kept
 * with CR as the line break and turned into HTML by render after each change.
 */
#include "host/popups/frmAbout.h"

#include "host/core/HostContext.h"
#include "platform/hub/HubProtocol.h"
#include "platform/ui/Prompts.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace ardovan {

namespace hub = platform::hub;

namespace {

const QChar CR = QLatin1Char('\r');

// Wraps a heading in grey Arial font markup; the text is inserted as is, so it is read as HTML.
QString role(const QString& text) {
    return QStringLiteral("<font face='Arial' color='#AAAAAA'>") + text + QStringLiteral("</font>");
}

} // namespace

frmAbout::frmAbout(HostContext& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      m_host(host) {
    // The window deletes itself when closed, and closing it never ends the application.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("About Ardovan"));
    if (QWidget* main = m_host.mainWindow())
        setWindowIcon(main->windowIcon());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0x00, 0x01)); // &H00010000&
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    m_version = new QLabel(this);
    m_version->setTextFormat(Qt::PlainText);
    QPalette light = m_version->palette();
    light.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    m_version->setPalette(light);
    layout->addWidget(m_version);

    m_view = new QTextBrowser(this);
    // Clicking a link neither follows it nor opens anything.
    m_view->setOpenLinks(false);
    // No menu of its own on a right click.
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    m_view->setStyleSheet(
        QStringLiteral("QTextBrowser { background: #000001; color: #E0E0E0; border: none; }"));
    m_view->setMinimumSize(380, 260);
    layout->addWidget(m_view, 1);

    auto* buttons = new QHBoxLayout;
    m_sysInfo = new QPushButton(QStringLiteral("System Info"), this);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    for (QPushButton* b : {m_sysInfo, m_ok}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { background: #404040; color: #E0E0E0; "
                                        "border: none; padding: 4px 14px; }"));
    }
    buttons->addWidget(m_sysInfo);
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
    // Starts the system information program, then closes the About window whether or not a program
    // started.
    connect(m_sysInfo, &QPushButton::clicked, this, [this] {
        StartSysInfo();
        close();
    });

    m_host.setAboutBox(this);
    buildAboutText();
    if (platform::Hub* db = m_host.MsgDB())
        db->broadcast(hub::HubCreditsRequest, hub::HubAddressCore, hub::HubAddressAll,
                      QStringLiteral("Core"));
    // Lets pending events, such as replies to the credits request, be handled before the version
    // line and the first render.
    QCoreApplication::processEvents();
    m_version->setText(versionLine());
    render();
}

frmAbout::~frmAbout() {
    if (m_host.aboutBox() == this)
        m_host.setAboutBox(nullptr);
}

QString frmAbout::versionLine() const {
    return QStringLiteral("Kernel Version ") + HostContext::shortVersion() +
           QStringLiteral(" Beta");
}

void frmAbout::buildAboutText() {
    // A rebuilt base text has no plug-in section, so the next StackText adds the heading again.
    m_pluginCreditsStarted = false;
    QStringList l;
    l << QStringLiteral(".:: Ardovan Credits ::. ") << QString()
      << role(QStringLiteral("Design and programming")) << QStringLiteral("The Ardovan team")
      << role(QStringLiteral("Graphics")) << QStringLiteral("The Corvane artists")
      << role(QStringLiteral("Network backbone")) << QStringLiteral("The Corvane node keepers")
      << QString() << QStringLiteral(".:: Copyrights ::.") << QString()
      << role(QStringLiteral("Ardovan")) << QStringLiteral("(c) The Corvane wireless community")
      << QString() << QStringLiteral(".:: Special Thanks ::.") << QString()
      << role(QStringLiteral("Hosting")) << QStringLiteral("The city of Lindevar")
      << role(QStringLiteral("Everything else")) << QStringLiteral("Every member of Corvane")
      << QString() << QStringLiteral(".:: Beta Testers (Randomly listed) ::.") << QString()
      << QStringLiteral("Mira, Tobin, Aleksa, Jonah, Petra, Ilias") << QString()
      << QStringLiteral("Thank you for using this software.")
      << QStringLiteral("Please report errors to support@corvane.net.");
    m_aboutText = l.join(CR);
}

void frmAbout::StackText(const QString& Title, const QString& Author, const QString& Copyright,
                         const QString& Text) {
    if (!m_pluginCreditsStarted) {
        // The first plug-in credit opens its own section: four line breaks, the heading, then two
        // more.
        m_aboutText += QString(4, CR) + QStringLiteral(".:: Plugin Cretids ::.") + QString(2, CR);
        m_pluginCreditsStarted = true;
    }
    // Plug-in strings are escaped, so any markup in them shows as text; only the frame around them
    // is HTML.
    m_aboutText += QString(2, CR) + QStringLiteral("<FONT face='arial' color='#AAAAAA'><b>") +
                   Title.toHtmlEscaped() + QStringLiteral("</b></FONT>") + QString(2, CR) +
                   QStringLiteral("Written by: <i>") + Author.toHtmlEscaped() +
                   QStringLiteral("</i>") + CR + Copyright.toHtmlEscaped() + QString(2, CR) +
                   Text.toHtmlEscaped() + CR;
    render();
}

void frmAbout::render() {
    QString html = m_aboutText;
    // Each CR becomes a <br>, so each line of the text is one centred line in the view.
    html.replace(CR, QStringLiteral("<br>"));
    m_view->setHtml(QStringLiteral("<div align='center'>") + html + QStringLiteral("</div>"));
}

QStringList frmAbout::sysInfoPrograms() {
    // Tried in this order; the first one found on the path that also starts wins.
    return {QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"), QStringLiteral("kinfocenter")};
}

void frmAbout::StartSysInfo() {
    for (const QString& name : sysInfoPrograms()) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty() && QProcess::startDetached(path, {}))
            return;
    }
    // Reached only when none of the programs could be found or started.
    platform::ui::Prompts::message(QStringLiteral("System Information Is Unavailable At This Time"),
                                   QStringLiteral("Ardovan"), platform::ui::PromptIcon::None);
}

} // namespace ardovan
