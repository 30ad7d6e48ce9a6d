#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace ardovan {

class HostContext;

// "About Ardovan": the version line and the credits, to which every plug-in adds its own while
// the box opens (HubCreditsRequest / HubCreditsAdd).
class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(HostContext& host, QWidget* parent = nullptr);
    ~frmAbout() override;

    // One plug-in's credits; every field is the plug-in's text and is shown as such.
    void StackText(const QString& Title, const QString& Author, const QString& Copyright,
                   const QString& Text);
    void StartSysInfo();

    QString AboutText() const { return m_aboutText; }
    bool PluginCreditsStarted() const { return m_pluginCreditsStarted; }
    QString versionLine() const;
    QTextBrowser* creditsView() const { return m_view; }
    QPushButton* sysInfoButton() const { return m_sysInfo; }
    QPushButton* okButton() const { return m_ok; }

    // System-information programs tried in order, looked up in PATH.
    static QStringList sysInfoPrograms();

private:
    void buildAboutText();
    void render();

    HostContext& m_host;
    QString m_aboutText;
    bool m_pluginCreditsStarted = false;
    QLabel* m_version;
    QTextBrowser* m_view;
    QPushButton* m_sysInfo;
    QPushButton* m_ok;
};

} // namespace ardovan
