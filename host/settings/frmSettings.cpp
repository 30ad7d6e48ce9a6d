/*
 * The host's settings window, in which a tree on the left picks one of the numbered frames stacked
 * on the right. Frames 0, 2, 3 and 4 are the host's own. Plug-ins add frames from 5 up when they
 * answer the HubSettingsRequest that Display broadcasts. Construction loads the stored basic
 * settings and the port file. Display must follow to wire the hub, build the tree and show the
 * window; showOrRaise does both. The checkboxes and slider act on the running host at once. Apply
 * stores the values, broadcasts HubSettingsApply and rewrites portid.lst; OK then adds
 * HubSettingsOK and closes. The window deletes itself on close.
 */
#include "host/settings/frmSettings.h"

#include "host/settings/PortList.h"
#include "host/settings/frmPortModify.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/PartyInit.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "platform/registry/Autostart.h"
#include "platform/ui/Prompts.h"
#include "platform/ui/WindowFront.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ardovan {

namespace hub = platform::hub;
using platform::ui::PromptButtons;
using platform::ui::PromptIcon;
using platform::ui::Prompts;

namespace {

// Slider bounds in seconds; a stored interval outside them is clamped on load.
constexpr int SliderMin = 3;
constexpr int SliderMax = 60;
constexpr int DefaultInterval = 10;

const char* const ValuePlaySounds = "Play Sounds";
const char* const ValueRunAtStart = "Load on windows startup";
const char* const ValueInterval = "Check connection interval";

// A stored number, or the fallback when missing or not numeric.
int storedNumber(const QVariant& v, int fallback) {
    // Read through a string, so a stored int and a stored text both work; an invalid variant gives
    // "" and the fallback.
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    // Fractions are truncated: "7.9" gives 7, while "abc" gives the fallback.
    return ok ? int(d) : fallback;
}

QLabel* plainLabel(const QString& text, QWidget* parent, bool bold = false) {
    auto* l = new QLabel(text, parent);
    // Plain text, so markup-like characters show as typed.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QString versionCaption(const QString& caption) {
    return QStringLiteral("Ardovan %1.%2.%3 - %4")
        .arg(ARDOVAN_VERSION_MAJOR)
        .arg(ARDOVAN_VERSION_MINOR)
        .arg(ARDOVAN_VERSION_PATCH)
        .arg(caption);
}

} // namespace

frmSettings::frmSettings(SettingsHost& host, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_host(host),
      m_tree(new QTreeWidget(this)), m_frames(new QStackedWidget(this)) {
    // Closing frees the window, which also clears any QPointer slot that showOrRaise keeps.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    // Replaceable; the default opens frmPortModify over this window and returns "" on cancel.
    portEditor = [this](const QString& entry) { return frmPortModify::Display(entry, this); };

    m_tree->setHeaderHidden(true);
    m_tree->setFixedWidth(190);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Node keys are "S" plus a frame number: "S12" gives frame 12.
        const QString key = item->data(0, Qt::UserRole).toString();
        showFrame(key.mid(1).toInt());
    });

    // Frame 3: overview.
    auto* overview = new QWidget;
    auto* ov = new QVBoxLayout(overview);
    ov->addWidget(plainLabel(QStringLiteral("Setting panel - Ardovan Settings"), overview, true));
    ov->addWidget(
        plainLabel(QStringLiteral("From here you can manage ardovan's basic settings:"), overview));
    ov->addWidget(plainLabel(QStringLiteral("Basic Settings"), overview, true));
    ov->addWidget(
        plainLabel(QStringLiteral("Manage the basic settings of ardovan, like startup"), overview));
    ov->addWidget(plainLabel(QStringLiteral("Known ports"), overview, true));
    ov->addWidget(plainLabel(
        QStringLiteral(
            "Manage the ports that  will be coonsidered as \"Known\" by connections panel."),
        overview));
    ov->addStretch();
    addFrame(3, overview);

    // Frame 2: basic settings. The controls start ticked and the slider at its minimum.
    auto* basic = new QWidget;
    auto* bl = new QVBoxLayout(basic);
    m_chkRun = new QCheckBox(QStringLiteral("Load on windows startup"), basic);
    m_chkPlaySounds = new QCheckBox(QStringLiteral("Play sounds"), basic);
    m_chkRun->setChecked(true);
    m_chkPlaySounds->setChecked(true);
    m_slider = new QSlider(Qt::Horizontal, basic);
    m_slider->setRange(SliderMin, SliderMax);
    m_slider->setSingleStep(1);
    // A page step of 1 makes a click on the groove move one second.
    m_slider->setPageStep(1);
    m_slider->setTickPosition(QSlider::TicksBelow);
    // Set before valueChanged is connected, so this neither touches the host's probe interval nor
    // the label.
    m_slider->setValue(SliderMin);
    m_lblSeconds = plainLabel(QString::number(SliderMin) + QStringLiteral(" seconds"), basic);
    bl->addWidget(m_chkRun);
    bl->addWidget(m_chkPlaySounds);
    bl->addWidget(plainLabel(QStringLiteral("Check wireless connection every:"), basic));
    auto* sliderRow = new QHBoxLayout;
    sliderRow->addWidget(m_slider, 1);
    sliderRow->addWidget(m_lblSeconds);
    bl->addLayout(sliderRow);
    bl->addStretch();
    // Connected before LoadBasicSettings runs, so loaded values that differ from these starting
    // states pass through the handlers.
    connect(m_chkRun, &QCheckBox::toggled, this, [this] { chkRun_Click(); });
    connect(m_chkPlaySounds, &QCheckBox::toggled, this, [this] { chkPlaySounds_Click(); });
    connect(m_slider, &QSlider::valueChanged, this, &frmSettings::Slider1_Change);
    addFrame(2, basic);

    // Frame 0: known ports.
    auto* ports = new QWidget;
    auto* pl = new QVBoxLayout(ports);
    pl->addWidget(plainLabel(QStringLiteral("Known ports:"), ports));
    m_list = new QListWidget(ports);
    pl->addWidget(m_list, 1);
    auto* portButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add"), ports);
    auto* remove = new QPushButton(QStringLiteral("Remove"), ports);
    auto* modify = new QPushButton(QStringLiteral("Modify"), ports);
    portButtons->addWidget(add);
    portButtons->addWidget(remove);
    portButtons->addWidget(modify);
    portButtons->addStretch();
    pl->addLayout(portButtons);
    connect(add, &QPushButton::clicked, this, &frmSettings::AddPort);
    connect(remove, &QPushButton::clicked, this, &frmSettings::RemovePort);
    connect(modify, &QPushButton::clicked, this, &frmSettings::ModifyPort);
    // A double-click edits like the Modify button.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { ModifyPort(); });
    addFrame(0, ports);

    // Frame 4: the plug-ins' overview.
    auto* plugins = new QWidget;
    auto* pgl = new QVBoxLayout(plugins);
    pgl->addWidget(plainLabel(QStringLiteral("Setting panel - Plugin settings"), plugins, true));
    pgl->addWidget(plainLabel(
        QStringLiteral(
            "From here you can manage plugin settings. Mos of the plugins have a settings "
            "page. You can find the page you want on the child nodes."),
        plugins));
    pgl->addStretch();
    addFrame(4, plugins);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    QPushButton* apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::ApplyRole);
    ok->setDefault(true);
    // Wired to the buttons' clicked signals rather than the box's accepted and rejected, so
    // QDialog's own accept never runs; Escape reaches reject, which is overridden below.
    connect(ok, &QPushButton::clicked, this, &frmSettings::OK);
    connect(cancel, &QPushButton::clicked, this, &frmSettings::Cancel);
    connect(apply, &QPushButton::clicked, this, &frmSettings::Apply);

    auto* top = new QHBoxLayout;
    top->addWidget(m_tree);
    top->addWidget(m_frames, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);
    // Starting size only; Display grows it to the largest page.
    resize(640, 420);

    // Loading the window.
    setWindowTitle(versionCaption(QStringLiteral("Settings")));
    LoadBasicSettings();
    // A missing or unreadable file leaves the list empty.
    const QString portFile = m_host.programDir() + QLatin1Char('/') + PortList::fileName();
    for (const QString& entry : PortList::read(portFile))
        m_list->addItem(entry);
    // The first row is selected so that Modify and Remove have a target.
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    // The box shows the real autostart state rather than the stored value, and m_filling keeps
    // chkRun_Click from writing that state straight back.
    m_filling = true;
    m_chkRun->setChecked(IsRunKeySet(m_host.exeName()));
    m_filling = false;
    // The window opens on the overview.
    showFrame(3);
}

// The plug-in pages, and the hub objects they own, go with the window.
frmSettings::~frmSettings() = default;

QWidget* frmSettings::addFrame(int frame, QWidget* content) {
    m_frames->addWidget(content);
    m_frameByNumber.insert(frame, content);
    return content;
}

void frmSettings::showFrame(int frame) {
    // An unknown frame number leaves the visible page as it is.
    if (QWidget* w = m_frameByNumber.value(frame))
        m_frames->setCurrentWidget(w);
}

int frmSettings::visibleFrame() const {
    // Reverse lookup by widget; -1 when the current page has no number.
    for (auto it = m_frameByNumber.cbegin(); it != m_frameByNumber.cend(); ++it)
        if (it.value() == m_frames->currentWidget())
            return it.key();
    return -1;
}

QWidget* frmSettings::pluginControl(int frame) const {
    return m_pluginControls.value(frame);
}

frmSettings* frmSettings::showOrRaise(QPointer<frmSettings>& slot, SettingsHost& host) {
    // A window already open is raised instead of a second one being made.
    if (slot) {
        platform::ui::WindowFront::bringToFront(slot);
        return slot;
    }
    // Parentless; WA_DeleteOnClose frees it, which clears the slot.
    slot = new frmSettings(host);
    slot->Display(host.coreHub());
    return slot;
}

void frmSettings::closeNow(QPointer<frmSettings>& slot) {
    // A direct delete skips closeEvent's guard, so this works without the buttons.
    if (slot)
        delete slot.data();
}

void frmSettings::Display(platform::Hub* MsgDB) {
    m_msgDB = MsgDB;
    // Connected before HubSettingsRequest goes out, so page-add answers are heard.
    if (m_msgDB)
        connect(m_msgDB, &platform::Hub::MessageBroadcasted, this,
                &frmSettings::MsgDB_MessageBroadcasted);

    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    auto* settingsRoot = new QTreeWidgetItem(m_tree, {QStringLiteral("Ardovan Settings")});
    // Each node's key names its frame: "S3" the overview, "S4" the plug-ins' overview, "S2" basic,
    // "S0" ports.
    settingsRoot->setData(0, Qt::UserRole, QStringLiteral("S3"));
    settingsRoot->setIcon(0, folder);
    m_pluginRoot = new QTreeWidgetItem(m_tree, {QStringLiteral("Plugin Settings")});
    m_pluginRoot->setData(0, Qt::UserRole, QStringLiteral("S4"));
    m_pluginRoot->setIcon(0, folder);
    auto* basic = new QTreeWidgetItem(settingsRoot, {QStringLiteral("Basic Settings")});
    basic->setData(0, Qt::UserRole, QStringLiteral("S2"));
    basic->setIcon(0, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    auto* ports = new QTreeWidgetItem(settingsRoot, {QStringLiteral("Known ports")});
    ports->setData(0, Qt::UserRole, QStringLiteral("S0"));
    ports->setIcon(0, style()->standardIcon(QStyle::SP_DriveNetIcon));
    settingsRoot->setExpanded(true);
    m_pluginRoot->setExpanded(true);

    if (m_msgDB)
        m_msgDB->broadcast(hub::HubSettingsRequest, hub::HubAddressSettings, hub::HubAddressAll,
                           QStringLiteral("Settings"));
    // As large as the largest page asks (every tab caption of a page with tabs shows), on the
    // screen.
    QSize size = this->size().expandedTo(sizeHint());
    // Grown to the size hint, then bounded by the primary screen's available area.
    if (const QScreen* screen = QApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::Centre);
    show();
}

void frmSettings::MsgDB_MessageBroadcasted(platform::HubMessage& message) {
    // Only HubSettingsPageAdd addressed to the settings window adds a page; every other message is
    // ignored.
    if (message.DstID != hub::HubAddressSettings || message.MsgID != hub::HubSettingsPageAdd)
        return;
    addPluginPage(message);
}

void frmSettings::addPluginPage(const platform::HubMessage& message) {
    // A page that cannot be made is left out silently; the window goes on.
    const int frame = 5 + int(m_pluginControls.size()); // frames 0 to 4 are the host's own
    // Parameters are, in order, the control's ProgID, the node caption and an optional picture.
    const QString progId = platform::hubParam(message.Parameters, 0).toString();
    const QString caption = platform::hubParam(message.Parameters, 1).toString();
    const QVariant picture = platform::hubParam(message.Parameters, 2);

    QObject* created = platform::com::ClassRegistry::createObject(progId);
    auto* control = qobject_cast<QWidget*>(created);
    // Covers both a ProgID that creates nothing and an object that is not a widget; the latter is
    // deleted.
    if (!control) {
        delete created;
        return;
    }
    auto* holder = new QWidget;
    auto* hl = new QVBoxLayout(holder);
    hl->setContentsMargins(3, 8, 3, 8); // 50 and 120 twips at 96 dpi
    // Named "Plugin5", "Plugin6" and so on after the frame.
    control->setObjectName(QStringLiteral("Plugin%1").arg(frame));
    control->setParent(holder);
    hl->addWidget(control);
    control->show();
    addFrame(frame, holder);
    m_pluginControls.insert(frame, control);

    // A page whose Init fails ends here: its frame stays loaded (and counted), but no node
    // leads to it.
    if (!platform::com::initParty(control, message.SrcID + hub::SettingsPageIdOffset))
        return;

    auto* node = new QTreeWidgetItem(m_pluginRoot, {caption});
    node->setData(0, Qt::UserRole, QStringLiteral("S%1").arg(frame));
    const QPixmap pixmap = picture.value<QPixmap>();
    // A missing or non-pixmap picture gives the generic file icon.
    node->setIcon(0, pixmap.isNull() ? style()->standardIcon(QStyle::SP_FileIcon) : QIcon(pixmap));
}

void frmSettings::LoadBasicSettings() {
    // A missing value reads as 1, so ticked; "0" unticks; any other number ticks.
    m_chkPlaySounds->setChecked(storedNumber(m_host.hostValue(QLatin1String(ValuePlaySounds)), 1) !=
                                0);
    m_chkRun->setChecked(storedNumber(m_host.hostValue(QLatin1String(ValueRunAtStart)), 1) != 0);
    // A stored interval outside the slider's range is brought into it.
    const int interval =
        storedNumber(m_host.hostValue(QLatin1String(ValueInterval)), DefaultInterval);
    // Stored 100 gives 60, 1 gives 3, and missing gives 10. Since valueChanged is connected, a new
    // value also updates the label and the host's probe interval (10 gives 10000 ms).
    m_slider->setValue(std::clamp(interval, SliderMin, SliderMax));
}

void frmSettings::SaveBasicSettings() {
    // The flags are stored as 1 or 0 and the interval as text; storedNumber reads either back.
    m_host.setHostValue(QLatin1String(ValuePlaySounds), m_chkPlaySounds->isChecked() ? 1 : 0);
    m_host.setHostValue(QLatin1String(ValueRunAtStart), m_chkRun->isChecked() ? 1 : 0);
    m_host.setHostValue(QLatin1String(ValueInterval), QString::number(m_slider->value()));
}

void frmSettings::SetRunKey(const QString& ExeName, const QString& Path, bool Enable) {
    QString error;
    // On failure the error text is shown in a modal box.
    if (!platform::Autostart::set(ExeName, Path, Enable, &error)) {
        Prompts::message(QStringLiteral("Error %1 setting key\r\n").arg(error),
                         QStringLiteral("Ardovan"), PromptIcon::Critical, PromptButtons::Ok, this);
    }
}

bool frmSettings::IsRunKeySet(const QString& ExeName) const {
    return platform::Autostart::isSet(ExeName);
}

void frmSettings::chkRun_Click() {
    // Skips the constructor's syncing of the box with the real autostart state.
    if (m_filling)
        return;
    // Autostart changes the moment the box is toggled, before Apply.
    SetRunKey(m_host.exeName(), m_host.programPath(), m_chkRun->isChecked());
}

void frmSettings::chkPlaySounds_Click() {
    const bool on = m_chkPlaySounds->isChecked();
    // Takes effect and is stored at once, so Cancel does not take it back.
    m_host.setPlaySounds(on);
    m_host.setHostValue(QLatin1String(ValuePlaySounds), on ? 1 : 0);
}

void frmSettings::Slider1_Change(int value) {
    m_lblSeconds->setText(QString::number(value) + QStringLiteral(" seconds"));
    // Seconds to milliseconds: 10 gives 10000. The running host changes at once, but the value is
    // stored only by Apply.
    m_host.setProbeIntervalMs(value * 1000);
}

void frmSettings::AddPort() {
    // No editor, or a cancelled one, adds nothing.
    const QString entry = portEditor ? portEditor(QString()) : QString();
    if (entry.isEmpty())
        return;
    m_list->addItem(entry);
    // The new entry becomes the selection.
    m_list->setCurrentRow(m_list->count() - 1);
}

void frmSettings::ModifyPort() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const QString entry = portEditor ? portEditor(item->text()) : QString();
    // A cancelled edit ("") keeps the old text.
    if (!entry.isEmpty())
        item->setText(entry);
}

void frmSettings::RemovePort() {
    QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    const auto answer = Prompts::message(
        QStringLiteral("Do you really want to remove the follow port?\r\n") + item->text(),
        QStringLiteral("Remove"), PromptIcon::Question, PromptButtons::YesNo, this);
    if (answer == platform::ui::PromptAnswer::Yes)
        delete m_list->takeItem(m_list->row(item));
}

void frmSettings::writePortList() {
    // Entries are written in list order.
    QStringList entries;
    for (int i = 0; i < m_list->count(); ++i)
        entries << m_list->item(i)->text();
    // Replaced atomically: a failed write keeps the old list whole.
    PortList::write(m_host.programDir() + QLatin1Char('/') + PortList::fileName(), entries);
}

void frmSettings::Apply() {
    // The window may close under an error box or a plug-in's answer (the host shutting down).
    QPointer<frmSettings> self(this);
    // Autostart is written again from the box's current state.
    SetRunKey(m_host.exeName(), m_host.programPath(), m_chkRun->isChecked());
    // The error box is modal, and the window may be gone when it returns.
    if (!self)
        return;
    // Order: autostart, host values, the HubSettingsApply broadcast, and last the port file.
    SaveBasicSettings();
    if (m_msgDB)
        m_msgDB->broadcast(hub::HubSettingsApply, hub::HubAddressCore, hub::HubAddressAll,
                           QStringLiteral("Settings"));
    if (!self)
        return;
    writePortList();
}

void frmSettings::OK() {
    // OK is Apply, then HubSettingsOK, then close; the window can vanish after either of the first
    // two.
    QPointer<frmSettings> self(this);
    Apply();
    if (!self)
        return;
    if (m_msgDB)
        m_msgDB->broadcast(hub::HubSettingsOK, hub::HubAddressCore, hub::HubAddressAll,
                           QStringLiteral("Settings"));
    if (!self)
        return;
    // close() with WA_DeleteOnClose schedules the window's deletion, so the host reference is
    // taken before it and used afterwards.
    SettingsHost& host = m_host;
    // Lets closeEvent accept this close.
    m_closing = true;
    close();
    host.refreshMenus();
}

void frmSettings::Cancel() {
    // Closes without saving; toggles and slider moves already applied stay in effect.
    m_closing = true;
    close();
}

void frmSettings::reject() {
    // Escape closes like Cancel; the window has no other way out.
    Cancel();
}

void frmSettings::closeEvent(QCloseEvent* event) {
    // Only the buttons close the window.
    if (!m_closing) {
        // The title bar and other close requests are refused unless a button set m_closing.
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace ardovan
