/*
 * Runs the plug-in manager dialog over a shared PluginTable. RefreshPluginList rebuilds the list
 * from the table, and the Filling flag keeps the selection and checkbox handlers idle while the
 * code itself changes them. Startup switches go straight into the table and set ListChanged;
 * closeEvent saves the table and reloads plug-ins only when something changed. Install,
 * InstallGroup and Uninstall pass through to the PackageInstaller and set m_handedOver when the
 * host is about to end, after which closing neither saves nor reloads.
 */
#include "host/plugins/frmPlugins.h"

#include "host/core/UnexpectedError.h"

#include "host/core/PluginTable.h"
#include "host/plugins/frmInstall.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowPlacement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardovan {

using platform::ui::PromptAnswer;
using platform::ui::PromptButtons;
using platform::ui::PromptIcon;
using platform::ui::Prompts;

namespace {

constexpr int StateColumn = 0;
constexpr int NameColumn = 1;
constexpr int VersionColumn = 2;

// A 16×16 filled circle with a darker outline, one for each of the three list states.
QIcon stateIcon(const QColor& colour) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(150));
    p.setBrush(colour);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pm);
}

QString versionText(qint32 v) {
    // Only the low three bytes are shown: 0x010203 reads "1.2.3", and the top byte is dropped.
    return QStringLiteral("%1.%2.%3").arg((v >> 16) & 255).arg((v >> 8) & 255).arg(v & 255);
}

} // namespace

frmPlugins::frmPlugins(PluginTable& table, PluginHostLinks links, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      ListView1(new QTreeWidget(this)),
      Check1(new QCheckBox(QStringLiteral("Plugin Enabled"), this)),
      Command1(new QPushButton(QStringLiteral("&Install"), this)),
      Command2(new QPushButton(QStringLiteral("&Close"), this)),
      Command3(new QPushButton(QStringLiteral("&Remove"), this)), m_table(table), m_links(links),
      m_installer(table, links) {
    setObjectName(QStringLiteral("frmPlugins"));
    setWindowTitle(QStringLiteral("Extras Manager"));
    // The index is the row state from RefreshPluginList: 0 starts with the host, 1 is switched
    // off, 2 failed.
    ImageList1[0] = stateIcon(QColor(40, 170, 60));
    ImageList1[1] = stateIcon(QColor(150, 150, 150));
    ImageList1[2] = stateIcon(QColor(210, 40, 40));

    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setColumnCount(3);
    ListView1->setHeaderLabels(
        {QString(), QStringLiteral("Plugin name"), QStringLiteral("Version")});
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The state icon and the version as wide as they need; the name takes what they leave of the
    // list, at every size of the window and every refill.
    ListView1->header()->setStretchLastSection(false);
    ListView1->header()->setSectionResizeMode(StateColumn, QHeaderView::ResizeToContents);
    ListView1->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    ListView1->header()->setSectionResizeMode(VersionColumn, QHeaderView::ResizeToContents);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setEnabled(false);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3->setObjectName(QStringLiteral("Command3"));
    // Close is the only default button, so Enter closes the window rather than starting an install
    // or a removal.
    Command2->setDefault(true);
    Command1->setAutoDefault(false);
    Command3->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command3);
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Installed plugins:"), this));
    layout->addWidget(ListView1, 1);
    layout->addWidget(Check1);
    layout->addLayout(buttons);
    setFixedSize(380, 320);

    connect(ListView1, &QTreeWidget::itemClicked, this, [this] { ListView1_Click(); });
    // Refills and a restored selection also change the current item; Filling keeps those from
    // running the click handler.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (!Filling)
            ListView1_Click();
    });
    connect(Check1, &QCheckBox::clicked, this, &frmPlugins::Check1_Click);
    connect(Command1, &QPushButton::clicked, this, &frmPlugins::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmPlugins::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmPlugins::Command3_Click);

    // An empty status with no window yet creates nothing; otherwise one window is made and reused.
    // m_install is a QPointer, so a window already deleted reads as null.
    m_installer.statusChanged = [this](const QString& status) {
        if (status.isEmpty() && !m_install)
            return;
        if (!m_install)
            m_install = new frmInstall(this);
        m_install->showStatus(status);
    };
    m_installer.listChanged = [this] { RefreshPluginList(); };

    // Form_Load
    RefreshPluginList();
    ListChanged = false;
    platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::Centre);
}

frmPlugins::~frmPlugins() = default;

int frmPlugins::selectedIndex() const {
    // Only a row the user picked: focus coming to the list makes the first row current without
    // selecting it, and that must not arm Remove.
    QTreeWidgetItem* item = ListView1->currentItem();
    return item && item->isSelected() ? ListView1->indexOfTopLevelItem(item) : -1;
}

void frmPlugins::RefreshPluginList() {
    // The selection outlives the refill, so Remove still acts on the row the user chose.
    const int selected = selectedIndex();
    Filling = true;
    ListView1->clear();
    for (int i = 0; i < m_table.PluginCount(); ++i) {
        PluginEntry& e = m_table.entry(i);
        // Until the user switches something, an entry set to start with the host but with no
        // loaded Object is shown as failed. After a switch this is skipped, so a plug-in just
        // switched on is not marked failed before the reload.
        if (!ListChanged && e.Startup && !e.Object)
            e.Failed = true;
        auto* row = new QTreeWidgetItem(ListView1);
        const int state = e.Failed ? 2 : (e.Startup ? 0 : 1);
        row->setIcon(StateColumn, ImageList1[state]);
        // The state is also kept as 1 to 3 in the state column's user data.
        row->setData(StateColumn, Qt::UserRole, state + 1);
        row->setText(NameColumn, e.Name);
        row->setText(VersionColumn, versionText(e.Version));
    }
    // The stored index is used only if the refilled list still has that many rows.
    if (selected >= 0 && selected < ListView1->topLevelItemCount())
        ListView1->setCurrentItem(ListView1->topLevelItem(selected));
    Filling = false;
}

void frmPlugins::ListView1_Click() {
    Filling = true;
    const int index = selectedIndex();
    // Check1 is enabled once a used entry is selected. It is set under Filling, so the checkbox
    // handler does not count this as a switch.
    if (ListView1->topLevelItemCount() > 0 && m_table.isUsed(index)) {
        Check1->setEnabled(true);
        Check1->setChecked(m_table.entry(index).Startup);
    }
    Filling = false;
}

void frmPlugins::Check1_Click() {
    if (Filling)
        return;
    const int index = selectedIndex();
    if (!m_table.isUsed(index))
        return;
    ListChanged = true;
    // The change goes straight into the table; it is saved and acted on only when the window
    // closes.
    m_table.entry(index).Startup = Check1->isChecked();
    RefreshPluginList();
}

void frmPlugins::Command1_Click() {
    const QString name =
        Prompts::openFile(QStringLiteral("Install"),
                          QStringLiteral("Package files (*.pkg);;Package Groups (*.pgg)"), this);
    if (name.isEmpty())
        return;
    // The choice goes by the last four characters in any case: "a.Pkg" installs one package,
    // "b.pgg" a group.
    const QString ext = name.right(4).toUpper();
    if (ext == QLatin1String(".PKG"))
        Install(name, false);
    else if (ext == QLatin1String(".PGG"))
        InstallGroup(name, false);
    else
        Prompts::message(QStringLiteral("Unknown plugin package extension!"),
                         QStringLiteral("Error"), PromptIcon::Critical, PromptButtons::Ok, this);
}

void frmPlugins::Command3_Click() {
    // Check1 is enabled only after a used row was selected, so this means a plug-in is chosen.
    // "/u" is the restart argument passed with the uninstall.
    if (Check1->isEnabled()) {
        const int index = selectedIndex();
        if (m_table.isUsed(index)) {
            const QString text =
                QStringLiteral("Do you really want to uninstall ") + m_table.entry(index).ProgID +
                QStringLiteral("?\r\nThis action cannot be undoed!\r\nWarning! : While "
                               "uninstalling, ardovan will restart, so close and save any work "
                               "you might have in progress!");
            if (Prompts::message(text, QStringLiteral("Uninstall"), PromptIcon::Warning,
                                 PromptButtons::YesNo, this) == PromptAnswer::Yes)
                Uninstall(index, QStringLiteral("/u"));
        }
    }
    // Menus and panel are refreshed whether or not anything was removed.
    if (m_links.refreshMenus)
        m_links.refreshMenus();
    if (m_links.refreshPanel)
        m_links.refreshPanel();
}

void frmPlugins::Command2_Click() {
    close();
}

void frmPlugins::reject() {
    close();
}

void frmPlugins::closeEvent(QCloseEvent* event) {
    // After a hand-over the host is ending, so nothing is saved or reloaded.
    if (!m_handedOver) {
        QString error;
        if (!m_table.SavePluginList(&error)) {
            // Reloading would read the old list back and silently drop what was just changed:
            // say so, and keep the plug-ins as they are until a save succeeds.
            ShowUnexpectedError(HostError{ErrPathFileAccess, error},
                                QStringLiteral("Plugin Manager"));
        } else {
            if (ListChanged) {
                m_table.ReloadPlugins();
                if (m_links.refreshPanel)
                    m_links.refreshPanel();
                if (m_links.refreshMenus)
                    m_links.refreshMenus();
            }
            // Cleared only after a successful save. After a failed save ListChanged stays set, so
            // the next close saves and reloads again.
            ListChanged = false;
        }
    }
    // Not QDialog's handler: it would route through reject(), which closes again.
    event->accept();
}

PackageInstaller::Result frmPlugins::Install(const QString& packageFilename, bool silent) {
    const PackageInstaller::Result r = m_installer.Install(packageFilename, silent);
    // An upgrade means the host is about to end, so this window must no longer save or reload on
    // close.
    if (r == PackageInstaller::Result::Upgrading)
        m_handedOver = true;
    return r;
}

bool frmPlugins::InstallGroup(const QString& filename, bool silent, QString* error) {
    const bool read = m_installer.InstallGroup(filename, silent, error);
    // The hand-over is read from the installer, not from the return value, which only says whether
    // the group file could be read.
    if (m_installer.handedOver())
        m_handedOver = true;
    return read;
}

bool frmPlugins::Uninstall(int index, const QString& restartArgs) {
    const bool ok = m_installer.Uninstall(index, restartArgs);
    if (ok)
        m_handedOver = true;
    // The list is refilled whether or not the uninstall went through.
    RefreshPluginList();
    return ok;
}

} // namespace ardovan
