/*
 * A settings page with seven panes, switched by a tab strip. UserControl_Initialize reads each
 * group of settings from the store or its list file into the controls, in its own trapped step,
 * and marks the group in m_filled only when it was read. SaveAll writes back just the marked
 * groups; it runs when the hub broadcasts the settings-OK message to this plugin or to all. The
 * server list, known states and add-ons are edited in memory and written only then. m_filling
 * stays set while the code itself fills controls, so change handlers ignore that filling. Server,
 * location and AP edits set the reconnect flag.
 */
#include "messenger/main/Settings.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/MessengerIcons.h"
#include "messenger/main/frmServerDetails.h"
#include "messenger/core/modBasicIO.h"
#include "messenger/core/modMailManager.h"
#include "platform/hub/HubProtocol.h"
#include "platform/ui/Prompts.h"

namespace telvora {

namespace {

using platform::ui::Prompts;

const QString SettingsSection = QStringLiteral("Settings");
// Paths relative to the messenger's folder, turned into full paths by the context's path().
const QString StatesFile = QStringLiteral("System/perflix.lst");
const QString AddonsFile = QStringLiteral("System/plugin.lst");

// The check boxes and their keys, in the order the page reads and writes them.
struct SwitchKey {
    // Index into m_check. Boxes 8 and 9 have no entry because they edit the selected add-on's
    // placement, not a stored key.
    int check;
    const char* section;
    const char* key;
    const char* defaultValue;
    // ShowMOTD is "1"/"0"; every other switch "T"/"F".
    bool numeric;
};
// Read in this order by UserControl_Initialize and written in the same order by SaveAll.
constexpr SwitchKey SwitchTable[] = {
    {1, "Settings", "AutoRetry", "T", false},    {2, "ChanSettings", "CreateOnPM", "T", false},
    {3, "Settings", "PopupPM", "T", false},      {4, "Settings", "PopupChan", "T", false},
    {5, "Settings", "ShowMOTD", "1", true},      {6, "Settings", "PopupFriend", "T", false},
    {7, "Settings", "EnableBar", "T", false},    {10, "Settings", "NoticeBar", "T", false},
    {11, "Settings", "ReceiveAnn", "T", false},  {12, "Settings", "NoQueries", "F", false},
    {13, "Settings", "NoInfo", "F", false},      {14, "Settings", "PopupMail", "T", false},
    {15, "Settings", "DisplayMail", "F", false},
};

// The text boxes and their keys (section Settings), in the order the page reads them.
struct TextKey {
    // Index into m_text. Boxes 5, 6 and 7 are handled on their own: mail rate, quit message and
    // state description.
    int text;
    const char* key;
    const char* defaultValue;
};
constexpr TextKey TextTable[] = {
    {1, "Nickname", "tqIRCUser"},
    {2, "RealName", "Default.Unsetted"},
    {3, "AP", ""},
    {4, "Pass", ""},
};

// Example: ShowMOTD turned on is stored as "1"; AutoRetry turned on is stored as "T".
QString onText(const SwitchKey& s) {
    return QLatin1String(s.numeric ? "1" : "T");
}

QString offText(const SwitchKey& s) {
    return QLatin1String(s.numeric ? "0" : "F");
}

// Plain text, so characters such as "<" in a caption are shown as they are and never taken as rich
// text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A pane: its icon and description on top, then what the caller adds to the returned layout.
QVBoxLayout* paneLayout(QWidget* pane, QStyle::StandardPixmap icon, const QString& text) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(6, 6, 6, 6);
    auto* head = new QHBoxLayout;
    auto* picture = new QLabel(pane);
    picture->setPixmap(pane->style()->standardIcon(icon).pixmap(32, 32));
    picture->setFixedSize(32, 32);
    picture->setAlignment(Qt::AlignTop);
    auto* description = plainLabel(text, pane);
    description->setWordWrap(true);
    description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    head->addWidget(picture, 0, Qt::AlignTop);
    head->addWidget(description, 1);
    layout->addLayout(head);
    return layout;
}

// The label goes in column 0 and the edit in column 1 of the given row; the caller keeps the edit.
QLineEdit* labelledEdit(QGridLayout* grid, int row, const QString& label, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    grid->addWidget(plainLabel(label, parent), row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

} // namespace

// Without a context the page makes one of its own, so it can still be built and filled.
Settings::Settings(std::shared_ptr<MessengerContext> context, QWidget* parent)
    : QWidget(parent),
      m_context(context ? std::move(context) : std::make_shared<MessengerContext>()) {
    // The default editor opens the server details dialog. An empty optional means nothing was
    // accepted, and callers then change nothing; the member can be replaced.
    serverEditor = [this](const ServerEntry& entry) {
        return frmServerDetails::Display(entry, this);
    };
    // The widgets must exist before the fill reads settings into them.
    buildUi();
    UserControl_Initialize();
}

Settings::~Settings() = default;

// UserControl_Initialize matches the stored PackageSplit against these by their leading number.
QStringList Settings::packageSizes() {
    return {QStringLiteral("512"), QStringLiteral("1024"), QStringLiteral("2048"),
            QStringLiteral("4096"), QStringLiteral("8192")};
}

// Takes at least the tab strip's width, so the page asks for room for all its captions and not
// only for the current pane.
QSize Settings::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    hint.setWidth(std::max(hint.width(), m_tabStrip->sizeHint().width()));
    return hint;
}

void Settings::buildUi() {
    // 4575 x 3495 twips at 15 twips a pixel.
    setMinimumSize(305, 233);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Tab i shows pane m_pic[i]; TabStrip1_Click makes that link.
    m_tabStrip = new QTabBar(this);
    m_tabStrip->setObjectName(QStringLiteral("TabStrip1"));
    m_tabStrip->setExpanding(false);
    m_tabStrip->setUsesScrollButtons(true);
    for (const char* caption :
         {"User", "Server", "Known States", "Preferences", "Add-ons", "Messages", "Peer to Peer"})
        m_tabStrip->addTab(QLatin1String(caption));
    m_panes = new QStackedWidget(this);
    m_panes->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(m_tabStrip);
    layout->addWidget(m_panes, 1);
    // One pane per tab, added in tab order so the stacked widget's indexes match the tabs.
    for (std::size_t i = 0; i < m_pic.size(); ++i) {
        m_pic[i] = new QWidget(m_panes);
        m_pic[i]->setObjectName(QStringLiteral("pic%1").arg(i));
        m_panes->addWidget(m_pic[i]);
    }

    // User
    {
        QWidget* pane = m_pic[0];
        QVBoxLayout* v = paneLayout(pane, QStyle::SP_DirHomeIcon,
                                    QStringLiteral("Your identification information. Location "
                                                   "path is used to display you in a proper "
                                                   "position in user tree"));
        auto* frame = new QGroupBox(QStringLiteral("User Information"), pane);
        frame->setObjectName(QStringLiteral("Frame1"));
        auto* grid = new QGridLayout(frame);
        // m_text slots 1 to 7 are spread over the panes; slot 0 stays unused.
        m_text[1] = labelledEdit(grid, 0, QStringLiteral("Nickname:"), frame);
        m_text[2] = labelledEdit(grid, 1, QStringLiteral("Location path:"), frame);
        auto* hint = plainLabel(QStringLiteral("(ex. Work.Lindevar.Kessova)"), frame);
        hint->setEnabled(false);
        grid->addWidget(hint, 2, 1);
        m_text[3] = labelledEdit(grid, 3, QStringLiteral("AP SSID (Wireless only):"), frame);
        m_text[6] = labelledEdit(grid, 4, QStringLiteral("Quit message:"), frame);
        v->addWidget(frame);
        v->addStretch(1);
    }
    // Server
    {
        QWidget* pane = m_pic[1];
        QVBoxLayout* v = paneLayout(
            pane, QStyle::SP_DriveNetIcon,
            QStringLiteral("Information used to connect on IRC server. This server can be either "
                           "on a wireless network or on internet."));
        auto* frame2 = new QGroupBox(QStringLiteral("Server details"), pane);
        frame2->setObjectName(QStringLiteral("Frame2"));
        auto* grid = new QGridLayout(frame2);
        m_combo1 = new QComboBox(frame2);
        m_combo1->setObjectName(QStringLiteral("Combo1"));
        m_combo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Keeps the combo at least 12 characters wide, whatever the server names are.
        m_combo1->setMinimumContentsLength(12);
        m_command6 = new QPushButton(QStringLiteral("Details"), frame2);
        m_addServer = new QPushButton(QStringLiteral("Add"), frame2);
        m_removeServer = new QPushButton(QStringLiteral("Remove"), frame2);
        grid->addWidget(plainLabel(QStringLiteral("IRC Server:"), frame2), 0, 0);
        grid->addWidget(m_combo1, 0, 1, 1, 3);
        grid->addWidget(m_addServer, 1, 1);
        grid->addWidget(m_removeServer, 1, 2);
        grid->addWidget(m_command6, 1, 3);
        grid->setColumnStretch(1, 1);
        v->addWidget(frame2);
        auto* frame3 = new QGroupBox(QStringLiteral("Login Password (For Registered users)"), pane);
        frame3->setObjectName(QStringLiteral("Frame3"));
        auto* g3 = new QGridLayout(frame3);
        m_text[4] = labelledEdit(g3, 0, QStringLiteral("PASS Key:"), frame3);
        m_text[4]->setEchoMode(QLineEdit::Password);
        v->addWidget(frame3);
        v->addStretch(1);
    }
    // Known States
    {
        QWidget* pane = m_pic[2];
        QVBoxLayout* v =
            paneLayout(pane, QStyle::SP_FileDialogListView,
                       QStringLiteral("Configure the known user states and it's icon and "
                                      "description. ex: user[away] has red icon and \"Away\" "
                                      "desc"));
        auto* row = new QHBoxLayout;
        m_list1 = new QListWidget(pane);
        m_list1->setObjectName(QStringLiteral("List1"));
        row->addWidget(m_list1, 1);
        auto* right = new QVBoxLayout;
        auto* frame4 = new QGroupBox(QStringLiteral("State Information"), pane);
        frame4->setObjectName(QStringLiteral("Frame4"));
        auto* g4 = new QGridLayout(frame4);
        m_text[7] = labelledEdit(g4, 0, QStringLiteral("Description:"), frame4);
        m_imageCombo = new QComboBox(frame4);
        m_imageCombo->setObjectName(QStringLiteral("ImageCombo1"));
        g4->addWidget(plainLabel(QStringLiteral("State user icon:"), frame4), 1, 0);
        g4->addWidget(m_imageCombo, 1, 1);
        right->addWidget(frame4);
        auto* buttons = new QHBoxLayout;
        m_command1 = new QPushButton(QStringLiteral("New"), pane);
        m_command2 = new QPushButton(QStringLiteral("Remove"), pane);
        buttons->addWidget(m_command1);
        buttons->addWidget(m_command2);
        right->addLayout(buttons);
        right->addStretch(1);
        row->addLayout(right, 1);
        v->addLayout(row, 1);
    }
    // Preferences
    {
        QWidget* pane = m_pic[3];
        QVBoxLayout* v = paneLayout(
            pane, QStyle::SP_FileDialogDetailedView,
            QStringLiteral("From here you can customize Telvora to fit on your own requirements. "
                           "Channel chat preferences are special on each window and are "
                           "configured on window"));
        auto heading = [&](const QString& text) {
            auto* label = plainLabel(text, pane);
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            v->addWidget(label);
        };
        auto check = [&](int number, const QString& caption) {
            // The number is the box's slot in m_check, the same number SwitchTable uses for its
            // key.
            m_check[std::size_t(number)] = new QCheckBox(caption, pane);
            m_check[std::size_t(number)]->setObjectName(QStringLiteral("Check%1").arg(number));
            v->addWidget(m_check[std::size_t(number)]);
        };
        heading(QStringLiteral("General Settings"));
        check(1, QStringLiteral("Retry connection when disconnected"));
        check(2, QStringLiteral("Start channel chat when text from channel arrived"));
        check(5, QStringLiteral("Show MOTD on each connect to the server"));
        heading(QStringLiteral("Popup window Settings"));
        check(6, QStringLiteral("Popup when friend state changed"));
        check(3, QStringLiteral("Popup PMs when window is closed"));
        check(4, QStringLiteral("Popup Channel Messages when window is closed"));
        check(7, QStringLiteral("Enable hidable window list bar"));
        check(10, QStringLiteral("Display notifications on hidable window list bar"));
        v->addStretch(1);
    }
    // Add-ons
    {
        QWidget* pane = m_pic[4];
        QVBoxLayout* v = paneLayout(
            pane, QStyle::SP_FileDialogNewFolder,
            QStringLiteral("Add-ons are plugins inserted on Private and Channel chat and enchence "
                           "your conversation. You can add / remove or change each add-on's "
                           "placement from here"));
        auto* row = new QHBoxLayout;
        m_list2 = new QListWidget(pane);
        m_list2->setObjectName(QStringLiteral("List2"));
        row->addWidget(m_list2, 1);
        auto* frame5 = new QGroupBox(QStringLiteral("Placement"), pane);
        frame5->setObjectName(QStringLiteral("Frame5"));
        auto* f5 = new QVBoxLayout(frame5);
        // These two show and edit the placement of the add-on selected in List2, not a stored
        // switch.
        m_check[8] = new QCheckBox(QStringLiteral("Private chat"), frame5);
        m_check[9] = new QCheckBox(QStringLiteral("Channel chat"), frame5);
        f5->addWidget(m_check[8]);
        f5->addWidget(m_check[9]);
        f5->addStretch(1);
        row->addWidget(frame5, 1);
        v->addLayout(row, 1);
    }
    // Messages
    {
        QWidget* pane = m_pic[5];
        QVBoxLayout* v = paneLayout(
            pane, QStyle::SP_MessageBoxInformation,
            QStringLiteral("From here you can configure your preferences for the mail server. "
                           "Change the advanced settings only if you have flood protecion "
                           "problems"));
        // An indented box is set off only by a 16-pixel spacer; it is created and stored like the
        // rest.
        auto check = [&](int number, const QString& caption, bool indented) {
            auto* box = new QCheckBox(caption, pane);
            m_check[std::size_t(number)] = box;
            if (!indented) {
                v->addWidget(box);
                return;
            }
            auto* row = new QHBoxLayout;
            row->addSpacing(16);
            row->addWidget(box);
            v->addLayout(row);
        };
        check(11, QStringLiteral("Receive announcements"), false);
        check(12, QStringLiteral("Do not popup query announcements"), true);
        check(13, QStringLiteral("Do not popup information announcements"), true);
        check(14, QStringLiteral("Popup when message is arrived"), false);
        check(15, QStringLiteral("Immediately display messages, when arrived"), false);
        auto* frame6 = new QGroupBox(QStringLiteral("Advanced"), pane);
        frame6->setObjectName(QStringLiteral("Frame6"));
        auto* f6 = new QHBoxLayout(frame6);
        m_text[5] = new QLineEdit(frame6);
        m_text[5]->setMaximumWidth(60);
        f6->addWidget(plainLabel(QStringLiteral("Mail refresh rate:"), frame6));
        f6->addWidget(m_text[5]);
        f6->addWidget(plainLabel(QStringLiteral("minutes"), frame6));
        f6->addStretch(1);
        v->addWidget(frame6);
        v->addStretch(1);
    }
    // Peer to Peer
    {
        QWidget* pane = m_pic[6];
        QVBoxLayout* v =
            paneLayout(pane, QStyle::SP_ComputerIcon,
                       QStringLiteral("From here you can configure some of the peer to peer "
                                      "actions, such as file transfer"));
        auto* frame8 = new QGroupBox(QStringLiteral("IP Resolving method"), pane);
        frame8->setObjectName(QStringLiteral("Frame8"));
        auto* f8 = new QVBoxLayout(frame8);
        // Button ids 0 to 2 match the IPRMethod values read and written for this group.
        m_iprGroup = new QButtonGroup(this);
        const char* captions[] = {"Use IPR (IP Resolving) server",
                                  "Discover IP from the IRC server",
                                  "Use manually entered remote IP"};
        for (int i = 0; i < 3; ++i) {
            m_ipr[std::size_t(i)] = new QRadioButton(QLatin1String(captions[i]), frame8);
            m_ipr[std::size_t(i)]->setObjectName(QStringLiteral("IPR%1").arg(i));
            m_iprGroup->addButton(m_ipr[std::size_t(i)], i);
            f8->addWidget(m_ipr[std::size_t(i)]);
        }
        v->addWidget(frame8);
        auto* frame7 = new QGroupBox(QStringLiteral("File Transfer"), pane);
        frame7->setObjectName(QStringLiteral("Frame7"));
        auto* f7 = new QHBoxLayout(frame7);
        m_combo2 = new QComboBox(frame7);
        m_combo2->setObjectName(QStringLiteral("Combo2"));
        m_combo2->addItems(packageSizes());
        f7->addWidget(plainLabel(QStringLiteral("Package size:"), frame7));
        f7->addWidget(m_combo2);
        f7->addWidget(plainLabel(QStringLiteral("Bytes"), frame7));
        f7->addStretch(1);
        v->addWidget(frame7);
        v->addStretch(1);
    }
    // Every slot from 1 up must already be created above, since each is named here.
    for (std::size_t i = 1; i < m_text.size(); ++i)
        m_text[i]->setObjectName(QStringLiteral("Text%1").arg(i));
    // Preference boxes got their names in the check lambda; the placement and Messages boxes are
    // named here.
    m_check[8]->setObjectName(QStringLiteral("Check8"));
    m_check[9]->setObjectName(QStringLiteral("Check9"));
    for (int n : {11, 12, 13, 14, 15})
        m_check[std::size_t(n)]->setObjectName(QStringLiteral("Check%1").arg(n));

    connect(m_tabStrip, &QTabBar::currentChanged, this, &Settings::TabStrip1_Click);
    // fillServers sets the combo's index while m_filling is set, so refilling the list does not
    // count as the member choosing a server.
    connect(m_combo1, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            Combo1_Click();
    });
    connect(m_command6, &QPushButton::clicked, this, &Settings::Command6_Click);
    connect(m_addServer, &QPushButton::clicked, this, &Settings::AddServer_Click);
    connect(m_removeServer, &QPushButton::clicked, this, &Settings::RemoveServer_Click);
    // The location path and the AP name only flag the reconnect.
    for (QLineEdit* edit : {m_text[2], m_text[3]}) {
        // textChanged also fires when the fill sets the text, and m_filling keeps that from
        // flagging a reconnect.
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!m_filling)
                setReconnectNeeded();
        });
    }
    connect(m_list1, &QListWidget::currentRowChanged, this, &Settings::List1_Click);
    connect(m_list1, &QListWidget::itemDoubleClicked, this, &Settings::List1_DblClick);
    // textEdited fires only on the member's typing, so List1_Click showing a record does not write
    // it back.
    connect(m_text[7], &QLineEdit::textEdited, this, &Settings::Text7_Change);
    // activated fires only on the member's choice, not when List1_Click sets the index.
    connect(m_imageCombo, &QComboBox::activated, this, &Settings::ImageCombo1_Click);
    connect(m_command1, &QPushButton::clicked, this, &Settings::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &Settings::Command2_Click);
    connect(m_list2, &QListWidget::currentRowChanged, this, &Settings::List2_Click);
    // Only the member's clicks change a placement; showing a line does not.
    connect(m_check[8], &QCheckBox::clicked, this, &Settings::Check8_Click);
    connect(m_check[9], &QCheckBox::clicked, this, &Settings::Check9_Click);
}

void Settings::UserControl_Initialize() {
    // m_filling stays set over every step below. A step that fails leaves its group unmarked, so
    // SaveAll later skips that group.
    m_filling = true;
    SettingsStore& store = m_context->settings();
    TrapScope trap(m_context->errorTrap(), QStringLiteral("UserControl_Initialize"));
    trap.step([&] {
        m_tabStrip->setCurrentIndex(0);
        // Called directly because setCurrentIndex(0) emits no signal when tab 0 is already
        // current.
        TabStrip1_Click(0);
    });
    trap.step([&] {
        m_imageCombo->clear();
        // Item k - 1 shows icon k: the combo is 0-based and the stored icon numbers 1-based.
        for (int k = 1; k <= KnownStatesEditor::IconCount; ++k)
            m_imageCombo->addItem(QIcon(MessengerIcons::stateIcon(k)), QString());
        // No icon is shown until a state is selected.
        m_imageCombo->setCurrentIndex(-1);
    });
    // Cleared, so the flag then reflects only the changes made on this page.
    trap.step([&] { m_context->globals().ReconnectNeeded = false; });
    trap.step([&] {
        m_servers = ServerList::load(store);
        fillServers();
        m_filled[Servers] = true;
    });
    trap.step([&] {
        for (const TextKey& t : TextTable) {
            m_text[std::size_t(t.text)]->setText(store.ReadSetting(
                SettingsSection, QLatin1String(t.key), QLatin1String(t.defaultValue)));
        }
        m_filled[Texts] = true;
    });
    trap.step([&] {
        for (const SwitchKey& s : SwitchTable) {
            const QString value = store.ReadSetting(QLatin1String(s.section), QLatin1String(s.key),
                                                    QLatin1String(s.defaultValue));
            // Only the exact on-text ticks the box. Example: "t" stored for AutoRetry leaves it
            // unticked.
            m_check[std::size_t(s.check)]->setChecked(value == onText(s));
        }
        m_filled[Switches] = true;
    });
    trap.step([&] {
        m_text[5]->setText(store.ReadSetting(SettingsSection, QStringLiteral("MailInterval"),
                                             QStringLiteral("1")));
        m_text[6]->setText(
            store.ReadSetting(SettingsSection, QStringLiteral("QuitMsg"), QString()));
        m_filled[MailAndQuit] = true;
    });
    trap.step([&] {
        // When no item matches, the combo gets index -1 and nothing is shown. Example: a stored
        // 3000 matches none of the five sizes, and SaveAll then writes the default size.
        const double size =
            store.readNumber(SettingsSection, QStringLiteral("PackageSplit"), defaultPackageSize());
        int found = -1;
        for (int i = 0; i < m_combo2->count() && found < 0; ++i) {
            if (modBasicIO::LeadingNumber(m_combo2->itemText(i)) == size)
                found = i;
        }
        m_combo2->setCurrentIndex(found);
        m_filled[PackageSize] = true;
    });
    trap.step([&] {
        // A stored method that names no option selects the first one.
        const double method =
            store.readNumber(SettingsSection, QStringLiteral("IPRMethod"), QStringLiteral("0"));
        // Examples: 2 selects the third option; 1.5 or 7 selects the first.
        const int index = (method == 1 || method == 2) ? int(method) : 0;
        m_ipr[std::size_t(index)]->setChecked(true);
        m_filled[IpResolving] = true;
    });
    trap.step([&] {
        const QString path = m_context->path(StatesFile);
        const bool read = m_knownStates.load(path);
        m_list1->clear();
        for (int i = 0; i < m_knownStates.KnownStateCount(); ++i)
            m_list1->addItem(m_knownStates.tag(i));
        // A list that was never there has nothing to lose; one that could not be read has.
        m_filled[States] = read || !QFileInfo::exists(path);
        // Thrown after the list is shown, so the trap reports the missing file while the page
        // keeps what was read.
        if (!read)
            throw MessengerError(53, QStringLiteral("File not found: ") + StatesFile);
    });
    trap.step([&] {
        const QString path = m_context->path(AddonsFile);
        const bool read = m_addons.load(path);
        m_list2->clear();
        for (int i = 0; i < m_addons.count(); ++i)
            m_list2->addItem(m_addons.displayName(i));
        m_filled[Addons] = read || !QFileInfo::exists(path);
        if (!read)
            throw MessengerError(53, QStringLiteral("File not found: ") + AddonsFile);
    });
    m_filling = false;
}

// Keeps the caller's m_filling, so this works inside the fill as well as from click handlers.
void Settings::fillServers() {
    const bool filling = m_filling;
    m_filling = true;
    m_combo1->clear();
    for (const ServerEntry& e : m_servers.entries)
        m_combo1->addItem(e.displayText());
    // A selection outside the list is set to 0 in m_servers itself, so that is what gets saved.
    if (m_servers.selectedIndex < 0 || m_servers.selectedIndex >= m_servers.entries.size())
        m_servers.selectedIndex = 0;
    m_combo1->setCurrentIndex(m_servers.entries.isEmpty() ? -1 : m_servers.selectedIndex);
    // Example: with one entry, Remove is disabled; with MaxEntries entries, Add is disabled.
    m_addServer->setEnabled(m_servers.entries.size() < ServerList::MaxEntries);
    m_removeServer->setEnabled(m_servers.entries.size() > 1);
    m_command6->setEnabled(!m_servers.entries.isEmpty());
    m_filling = filling;
}

void Settings::setReconnectNeeded() {
    m_context->globals().ReconnectNeeded = true;
}

int Settings::visiblePane() const {
    for (std::size_t i = 0; i < m_pic.size(); ++i) {
        // isVisibleTo is true only for the stacked widget's current pane, so this gives its index,
        // or -1 when there is none.
        if (m_pic[i]->isVisibleTo(m_panes))
            return int(i);
    }
    return -1;
}

void Settings::RefreshList() {}

void Settings::Init(QObject* DB, qint32 ID) {
    Q_UNUSED(ID); // the page answers to the messenger's own address
    TrapScope trap(m_context->errorTrap(), QStringLiteral("Init"));
    trap.step([&] {
        // The old hub's signal is cut first, so only the hub given last reaches this page. An
        // object that is not a Hub leaves none connected.
        if (m_MyDB)
            disconnect(m_MyDB, nullptr, this, nullptr);
        m_MyDB = qobject_cast<platform::Hub*>(DB);
        if (m_MyDB)
            connect(m_MyDB, &platform::Hub::MessageBroadcasted, this,
                    &Settings::MyDB_MessageBroadcasted);
    });
}

void Settings::MyDB_MessageBroadcasted(platform::HubMessage& message) {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("MyDB_MessageBroadcasted"));
    trap.step([&] {
        const qint32 dst = message.DstID;
        // A message for this plugin's ID or for the all-address saves; any other message or
        // destination is ignored.
        if ((dst == m_context->globals().PluginID || dst == platform::hub::HubAddressAll) &&
            message.MsgID == platform::hub::HubSettingsOK)
            SaveAll();
    });
}

// Each key is its own trapped step, so one failed write is reported and the remaining keys are
// still written.
void Settings::writeKey(TrapScope& trap, const QString& section, const QString& key,
                        const QString& value) {
    trap.step([&] {
        if (!m_context->settings().WriteSetting(section, key, value))
            throw MessengerError(75, QStringLiteral("Path/File access error: cannot store ") +
                                         section + QLatin1Char('\\') + key);
    });
}

// save receives the full path; a false result becomes error 75 naming the relative file.
void Settings::writeFile(TrapScope& trap, const QString& relative,
                         const std::function<bool(const QString&)>& save) {
    trap.step([&] {
        if (!save(m_context->path(relative)))
            throw MessengerError(75, QStringLiteral("Path/File access error: cannot write ") +
                                         relative);
    });
}

void Settings::SaveAll() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("SaveAll"));
    // Only groups that were read are written, so a group whose loading failed never overwrites
    // stored values with empty controls.
    if (m_filled[Servers]) {
        trap.step([&] {
            if (!m_servers.save(m_context->settings()))
                throw MessengerError(
                    75, QStringLiteral("Path/File access error: cannot store the server list"));
        });
    }
    if (m_filled[Texts]) {
        for (const TextKey& t : TextTable)
            writeKey(trap, SettingsSection, QLatin1String(t.key),
                     m_text[std::size_t(t.text)]->text());
    }
    if (m_filled[Switches]) {
        for (const SwitchKey& s : SwitchTable)
            writeKey(trap, QLatin1String(s.section), QLatin1String(s.key),
                     m_check[std::size_t(s.check)]->isChecked() ? onText(s) : offText(s));
    }
    if (m_filled[MailAndQuit]) {
        // A rate the mail check cannot hold is refused: the stored one stays.
        if (modMailManager::mailIntervalAccepted(m_text[5]->text())) {
            writeKey(trap, SettingsSection, QStringLiteral("MailInterval"), m_text[5]->text());
        } else {
            trap.step([&] {
                Prompts::message(
                    QStringLiteral("The mail refresh rate must be a number of minutes from 0 to "
                                   "%1! It stays as it was.")
                        .arg(modMailManager::MaxMailInterval),
                    QStringLiteral("Error"), platform::ui::PromptIcon::Warning,
                    platform::ui::PromptButtons::Ok, this);
            });
        }
        // Written whether or not the mail rate was accepted.
        writeKey(trap, SettingsSection, QStringLiteral("QuitMsg"), m_text[6]->text());
    }
    if (m_filled[PackageSize]) {
        // The file-transfer sender needs a positive block size.
        const QString size =
            m_combo2->currentIndex() < 0 ? defaultPackageSize() : m_combo2->currentText();
        writeKey(trap, SettingsSection, QStringLiteral("PackageSplit"), size);
    }
    if (m_filled[IpResolving]) {
        // With no option ticked, "0" is written, the same as the first option.
        const QString method = m_ipr[1]->isChecked()   ? QStringLiteral("1")
                               : m_ipr[2]->isChecked() ? QStringLiteral("2")
                                                       : QStringLiteral("0");
        writeKey(trap, SettingsSection, QStringLiteral("IPRMethod"), method);
    }
    if (m_filled[States])
        writeFile(trap, StatesFile, [this](const QString& p) { return m_knownStates.save(p); });
    if (m_filled[Addons])
        writeFile(trap, AddonsFile, [this](const QString& p) { return m_addons.save(p); });
}

void Settings::TabStrip1_Click(int index) {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("TabStrip1_Click"));
    trap.step([&] {
        // An index with no pane, such as -1, changes nothing.
        for (std::size_t i = 0; i < m_pic.size(); ++i) {
            if (int(i) == index)
                m_panes->setCurrentWidget(m_pic[i]);
        }
    });
}

void Settings::Combo1_Click() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("Combo1_Click"));
    trap.step([&] {
        const int index = m_combo1->currentIndex();
        // Picking the server already selected does not flag a reconnect.
        if (index < 0 || index == m_servers.selectedIndex)
            return;
        m_servers.selectedIndex = index;
        setReconnectNeeded();
    });
}

void Settings::Command6_Click() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("Command6_Click"));
    trap.step([&] {
        const int index = m_combo1->currentIndex();
        if (index < 0 || index >= m_servers.entries.size() || !serverEditor)
            return;
        // The copy is kept so an edit that changes nothing can be told apart and flags no
        // reconnect.
        const ServerEntry before = m_servers.entries.at(index);
        const std::optional<ServerEntry> edited = serverEditor(before);
        if (!edited || *edited == before)
            return;
        m_servers.entries[index] = *edited;
        fillServers();
        setReconnectNeeded();
    });
}

void Settings::AddServer_Click() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("AddServer_Click"));
    trap.step([&] {
        if (m_servers.entries.size() >= ServerList::MaxEntries || !serverEditor)
            return;
        const std::optional<ServerEntry> added =
            serverEditor(ServerList::installationEntry(m_context->settings()));
        if (!added)
            return;
        m_servers.entries.append(*added);
        m_servers.selectedIndex = int(m_servers.entries.size()) - 1;
        fillServers();
        setReconnectNeeded();
    });
}

void Settings::RemoveServer_Click() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("RemoveServer_Click"));
    trap.step([&] {
        // One server always stays: the messenger needs one to connect to.
        const int index = m_combo1->currentIndex();
        if (index < 0 || index >= m_servers.entries.size() || m_servers.entries.size() <= 1)
            return;
        m_servers.entries.removeAt(index);
        // Examples: removing index 2 of 3 selects 1; removing index 0 of 3 selects 0.
        m_servers.selectedIndex = std::min(index, int(m_servers.entries.size()) - 1);
        fillServers();
        setReconnectNeeded();
    });
}

void Settings::List1_Click() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("List1_Click"));
    trap.step([&] {
        const int row = m_list1->currentRow();
        if (row < 0 || row >= m_knownStates.KnownStateCount())
            return;
        const bool filling = m_filling;
        m_filling = true;
        // An icon of 0 gives index -1, which shows no icon.
        m_imageCombo->setCurrentIndex(m_knownStates.icon(row) - 1);
        m_text[7]->setText(m_knownStates.description(row));
        m_filling = filling;
    });
}

void Settings::List1_DblClick() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("List1_DblClick"));
    trap.step([&] {
        const int row = m_list1->currentRow();
        if (row < 0 || row >= m_knownStates.KnownStateCount())
            return;
        const QString answer =
            Prompts::input(QStringLiteral("Please enter the new state:"),
                           QStringLiteral("Change state name:"), m_knownStates.tag(row), this);
        // When rename refuses the answer, the list line keeps its old tag.
        if (m_knownStates.rename(row, answer))
            m_list1->item(row)->setText(m_knownStates.tag(row));
    });
}

void Settings::Text7_Change() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("Text7_Change"));
    trap.step([&] {
        QLineEdit* box = m_text[7];
        // The box holds what the record can: no "|", which would start a new field.
        const QString cleaned = KnownStatesEditor::clean(box->text());
        if (cleaned != box->text()) {
            // The cursor moves back by the number of characters removed. Example: text of 4 with
            // one "|" and the cursor at 4 becomes text of 3 with the cursor at 3.
            const int cursor = box->cursorPosition() - int(box->text().size() - cleaned.size());
            box->setText(cleaned);
            box->setCursorPosition(std::max(0, cursor));
        }
        const int row = m_list1->currentRow();
        // With no state selected, the box is still cleaned, but nothing is stored.
        if (row < 0)
            return;
        m_knownStates.setDescription(row, cleaned);
    });
}

void Settings::ImageCombo1_Click() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("ImageCombo1_Click"));
    trap.step([&] {
        const int row = m_list1->currentRow();
        const int item = m_imageCombo->currentIndex();
        if (row < 0 || item < 0)
            return;
        m_knownStates.setIcon(row, item + 1);
    });
}

void Settings::Command1_Click() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("Command1_Click"));
    trap.step([&] {
        // add() returns -1 when the list is full, and the member is told so.
        const int index = m_knownStates.add();
        if (index < 0) {
            Prompts::message(QStringLiteral("You cannot add more than 50 different user states!"),
                             QStringLiteral("Error"), platform::ui::PromptIcon::Critical,
                             platform::ui::PromptButtons::Ok, this);
            return;
        }
        m_list1->addItem(m_knownStates.tag(index));
        m_list1->setCurrentRow(index);
    });
}

void Settings::Command2_Click() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("Command2_Click"));
    trap.step([&] {
        const int row = m_list1->currentRow();
        if (row < 0 || !m_knownStates.remove(row))
            return;
        // The description box keeps showing the removed record; nothing is selected after.
        const QSignalBlocker blocker(m_list1);
        delete m_list1->takeItem(row);
        m_list1->setCurrentRow(-1);
        m_list1->clearSelection();
    });
}

void Settings::List2_Click() {
    TrapScope trap(m_context->errorTrap(), QStringLiteral("List2_Click"));
    trap.step([&] {
        const int row = m_list2->currentRow();
        if (row < 0)
            return;
        // setChecked does not emit clicked, so showing an add-on does not rewrite its placement.
        m_check[8]->setChecked(m_addons.privateChat(row));
        m_check[9]->setChecked(m_addons.channelChat(row));
    });
}

void Settings::Check8_Click() {
    placementClicked(QStringLiteral("Check8_Click"));
}

void Settings::Check9_Click() {
    placementClicked(QStringLiteral("Check9_Click"));
}

void Settings::placementClicked(const QString& procedure) {
    TrapScope trap(m_context->errorTrap(), procedure);
    trap.step([&] {
        const int row = m_list2->currentRow();
        if (row < 0)
            return;
        // Both boxes are written together, whichever one was clicked.
        m_addons.setPlacement(row, m_check[8]->isChecked(), m_check[9]->isChecked());
    });
}

} // namespace telvora
