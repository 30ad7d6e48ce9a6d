#pragma once

#include "host/plugins/PackageInstaller.h"
#include "host/plugins/PluginHostLinks.h"

#include <QDialog>
#include <QIcon>
#include <QPointer>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace ardovan {

class PluginTable;
class frmInstall;

// The "Extras Manager": lists the installed plug-ins with their state and version, switches a
// plug-in's start with the host, installs packages and package groups and removes plug-ins.
// Switches take effect when the window closes: the list is saved and, when something was
// switched, the plug-ins are reloaded.
class frmPlugins : public QDialog {
    Q_OBJECT
public:
    frmPlugins(PluginTable& table, PluginHostLinks links, QWidget* parent = nullptr);
    ~frmPlugins() override;

    void RefreshPluginList();
    PackageInstaller::Result Install(const QString& packageFilename, bool silent);
    // False (with the reason) when the group file cannot be read.
    bool InstallGroup(const QString& filename, bool silent, QString* error = nullptr);
    bool Uninstall(int index, const QString& restartArgs);

    bool listChanged() const { return ListChanged; }
    PackageInstaller& installer() { return m_installer; }

    QTreeWidget* ListView1;
    QCheckBox* Check1;
    QPushButton* Command1; // Install
    QPushButton* Command2; // Close
    QPushButton* Command3; // Remove

public Q_SLOTS:
    void ListView1_Click();
    void Check1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    int selectedIndex() const;

    PluginTable& m_table;
    PluginHostLinks m_links;
    PackageInstaller m_installer;
    QPointer<frmInstall> m_install;
    QIcon ImageList1[3];
    bool ListChanged = false;
    bool Filling = false;
    // The host is ending for an uninstall: closing must not save or reload any more.
    bool m_handedOver = false;
};

} // namespace ardovan
