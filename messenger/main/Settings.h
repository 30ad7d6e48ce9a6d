#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "messenger/main/AddonListEditor.h"
#include "messenger/main/KnownStatesEditor.h"
#include "messenger/core/ServerList.h"
#include "platform/hub/Hub.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabBar;

namespace telvora {

class MessengerContext;
class TrapScope;

// The messenger's page in the host's settings window ("Vantrel.Settings"). It fills its seven
// tabs from the settings, the server list and the two list files when it is made, and writes
// all of them back when the host's settings window is confirmed with OK (hub message 7 for
// the messenger or for all). Until then edits live only in the page. Editing the server
// choice, the location path or the AP name tells the messenger to reconnect.
class Settings : public QWidget {
    Q_OBJECT
public:
    // The page shares `context` with the messenger's entry object; a default context is made
    // when none is given.
    explicit Settings(std::shared_ptr<MessengerContext> context = nullptr,
                      QWidget* parent = nullptr);
    ~Settings() override;

    Q_INVOKABLE void RefreshList();
    Q_INVOKABLE void SaveAll();
    Q_INVOKABLE void Init(QObject* DB, qint32 ID);

    MessengerContext& context() const { return *m_context; }

    // How "Details" and "Add" edit a server entry: the details window unless a test replaces
    // it. Returns the edited entry, or nothing when cancelled.
    std::function<std::optional<ServerEntry>(const ServerEntry&)> serverEditor;

    // The values the page saves for the package size when none is selected, and the sizes it
    // offers.
    static QString defaultPackageSize() { return QStringLiteral("1024"); }
    static QStringList packageSizes();

    QTabBar* TabStrip1() const { return m_tabStrip; }

    // Wide enough for every tab caption: the host sizes its window by it.
    QSize sizeHint() const override;
    QWidget* pic(int index) const { return m_pic.at(std::size_t(index)); }
    // The pane on show.
    int visiblePane() const;
    QLineEdit* Text1() const { return m_text[1]; }
    QLineEdit* Text2() const { return m_text[2]; }
    QLineEdit* Text3() const { return m_text[3]; }
    QLineEdit* Text4() const { return m_text[4]; }
    QLineEdit* Text5() const { return m_text[5]; }
    QLineEdit* Text6() const { return m_text[6]; }
    QLineEdit* Text7() const { return m_text[7]; }
    // Check1 to Check15.
    QCheckBox* Check(int number) const { return m_check.at(std::size_t(number)); }
    QComboBox* Combo1() const { return m_combo1; }
    QComboBox* Combo2() const { return m_combo2; }
    QRadioButton* IPR(int index) const { return m_ipr.at(std::size_t(index)); }
    QListWidget* List1() const { return m_list1; }
    QListWidget* List2() const { return m_list2; }
    QComboBox* ImageCombo1() const { return m_imageCombo; }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }
    QPushButton* Command6() const { return m_command6; }
    QPushButton* cmdAddServer() const { return m_addServer; }
    QPushButton* cmdRemoveServer() const { return m_removeServer; }

    const ServerList& servers() const { return m_servers; }
    const KnownStatesEditor& knownStates() const { return m_knownStates; }
    const AddonListEditor& addons() const { return m_addons; }

    // The handlers, by the names the error reports give them.
    void TabStrip1_Click(int index);
    void Combo1_Click();
    void Command6_Click();
    void AddServer_Click();
    void RemoveServer_Click();
    void List1_Click();
    void List1_DblClick();
    void Text7_Change();
    void ImageCombo1_Click();
    void Command1_Click();
    void Command2_Click();
    void List2_Click();
    void Check8_Click();
    void Check9_Click();

private:
    void buildUi();
    void UserControl_Initialize();
    void MyDB_MessageBroadcasted(platform::HubMessage& message);
    void fillServers();
    void setReconnectNeeded();
    void placementClicked(const QString& procedure);
    void writeKey(TrapScope& trap, const QString& section, const QString& key,
                  const QString& value);
    void writeFile(TrapScope& trap, const QString& relative,
                   const std::function<bool(const QString&)>& save);

    std::shared_ptr<MessengerContext> m_context;
    QPointer<platform::Hub> m_MyDB;
    // The page's own filling of its fields is no user change.
    bool m_filling = false;

    ServerList m_servers;
    KnownStatesEditor m_knownStates;
    AddonListEditor m_addons;
    // What the opening filled; a save leaves alone what an aborted opening never showed.
    enum Part { Servers, Texts, Switches, MailAndQuit, PackageSize, IpResolving, States, Addons };
    std::array<bool, 8> m_filled{};

    QTabBar* m_tabStrip = nullptr;
    QStackedWidget* m_panes = nullptr;
    std::array<QWidget*, 7> m_pic{};
    std::array<QLineEdit*, 8> m_text{};
    std::array<QCheckBox*, 16> m_check{};
    std::array<QRadioButton*, 3> m_ipr{};
    QButtonGroup* m_iprGroup = nullptr;
    QComboBox* m_combo1 = nullptr;
    QComboBox* m_combo2 = nullptr;
    QComboBox* m_imageCombo = nullptr;
    QListWidget* m_list1 = nullptr;
    QListWidget* m_list2 = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command6 = nullptr;
    QPushButton* m_addServer = nullptr;
    QPushButton* m_removeServer = nullptr;
};

} // namespace telvora
