#pragma once

#include "host/settings/SettingsHost.h"
#include "platform/hub/Hub.h"

#include <functional>

#include <QDialog>
#include <QMap>
#include <QPointer>

class QCheckBox;
class QLabel;
class QListWidget;
class QSlider;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace ardovan {

// The host's settings window: its own pages (overview, basic settings, known ports) and one
// page per plug-in that answers the settings request.
class frmSettings : public QDialog {
    Q_OBJECT
public:
    explicit frmSettings(SettingsHost& host, QWidget* parent = nullptr);
    ~frmSettings() override;

    // Opens the window, or raises it when `slot` already holds an open one.
    static frmSettings* showOrRaise(QPointer<frmSettings>& slot, SettingsHost& host);
    // Closes it with its plug-in pages at once (shutdown, before the plug-ins are released).
    static void closeNow(QPointer<frmSettings>& slot);

    void Display(platform::Hub* MsgDB);

    void LoadBasicSettings();
    void SaveBasicSettings();
    void SetRunKey(const QString& ExeName, const QString& Path, bool Enable);
    bool IsRunKeySet(const QString& ExeName) const;

    void Apply();
    void OK();
    void Cancel();

    // How Add/Modify edit an entry; the real port dialog unless a test replaces it.
    std::function<QString(const QString&)> portEditor;
    void AddPort();
    void ModifyPort();
    void RemovePort();

    // Shows frame number `frame` (the number after "S" in the tree key).
    void showFrame(int frame);
    int visibleFrame() const;

    QTreeWidget* TreeView1() const { return m_tree; }
    QCheckBox* chkRun() const { return m_chkRun; }
    QCheckBox* chkPlaySounds() const { return m_chkPlaySounds; }
    QSlider* Slider1() const { return m_slider; }
    QLabel* lblSeconds() const { return m_lblSeconds; }
    QListWidget* List1() const { return m_list; }
    // The plug-in control on frame k (5 and up), if any.
    QWidget* pluginControl(int frame) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void MsgDB_MessageBroadcasted(platform::HubMessage& message);
    void addPluginPage(const platform::HubMessage& message);
    QWidget* addFrame(int frame, QWidget* content);
    void chkRun_Click();
    void chkPlaySounds_Click();
    void Slider1_Change(int value);
    void writePortList();

    SettingsHost& m_host;
    QPointer<platform::Hub> m_msgDB;
    bool m_filling = false;
    bool m_closing = false;

    QTreeWidget* m_tree;
    QStackedWidget* m_frames;
    QMap<int, QWidget*> m_frameByNumber;
    QMap<int, QPointer<QWidget>> m_pluginControls;
    QTreeWidgetItem* m_pluginRoot = nullptr;
    QCheckBox* m_chkRun = nullptr;
    QCheckBox* m_chkPlaySounds = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_lblSeconds = nullptr;
    QListWidget* m_list = nullptr;
};

} // namespace ardovan
