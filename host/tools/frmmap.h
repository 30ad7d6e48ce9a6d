#pragma once

#include <QPointer>
#include <QWidget>

class QWebEngineProfile;
class QWebEngineView;

namespace ardovan {

// "Map of Lindevar": the community web server's router statistics page in a browser of its own
// (`Web`) that fills the window. A page that does not load shows the browser's own error page
// inside the window. Each window has a private profile that keeps nothing on disk; closing the
// window releases the browser, its profile and with them the page's renderer process. The host
// shows it through its own program (tools/mapview), so only that program loads the browser.
class frmmap : public QWidget {
    Q_OBJECT
public:
    // `address` is the page (empty when the configured server makes no valid address).
    explicit frmmap(const QString& address, QWidget* parent = nullptr);
    ~frmmap() override;

    QWebEngineView* Web() const;
    QWebEngineProfile* profile() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Load(const QString& address);

    QPointer<QWebEngineProfile> m_profile;
    QPointer<QWebEngineView> m_web;
};

} // namespace ardovan
