// The real host, with a hand on the mouse: whenever one of its menus opens, the item named next
// in $ARDOVAN_CLICK_PATH ("Close/E&xit Ardovan") is clicked with a real X pointer event
// (xdotool), so a test sees what a member's click does, not what calling the command does.
#include "host/shell/HostMain.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <cstdio>

namespace {

class MenuClicker : public QObject {
public:
    MenuClicker(QStringList path, QObject* parent) : QObject(parent), m_path(std::move(path)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !m_path.isEmpty())
            if (auto* menu = qobject_cast<QMenu*>(watched))
                // Once the menu has its place on the screen.
                QTimer::singleShot(300, this, [this, menu = QPointer<QMenu>(menu)] {
                    if (menu)
                        clickIn(menu);
                });
        return false;
    }

private:
    void clickIn(QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->text() != m_path.first())
                continue;
            const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
            std::fprintf(stderr, "traydriver: clicking \"%s\" at %d,%d\n",
                         qPrintable(action->text()), at.x(), at.y());
            m_path.removeFirst();
            QProcess::startDetached(QStringLiteral("xdotool"),
                                    {QStringLiteral("mousemove"), QString::number(at.x()),
                                     QString::number(at.y()), QStringLiteral("sleep"),
                                     QStringLiteral("0.2"), QStringLiteral("click"),
                                     QStringLiteral("1")});
            return;
        }
    }

    QStringList m_path;
};

void installClicker() {
    const QString path = qEnvironmentVariable("ARDOVAN_CLICK_PATH");
    if (path.isEmpty())
        return;
    qApp->installEventFilter(new MenuClicker(path.split(QLatin1Char('/')), qApp));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installClicker)

int main(int argc, char** argv) {
    return ardovan::runHost(argc, argv);
}
