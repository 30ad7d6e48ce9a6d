#include "host/shell/HostMain.h"

#include <QApplication>
#include <QLabel>

namespace ardovan {

int runHost(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Ardovan"));
    QLabel placeholder(QStringLiteral("Ardovan"));
    placeholder.show();
    return app.exec();
}

} // namespace ardovan
