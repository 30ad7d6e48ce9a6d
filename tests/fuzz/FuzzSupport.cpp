#include "FuzzCheck.h"

#include <QGuiApplication>
#include <QTemporaryDir>

namespace fuzz {

void startGuiApplication() {
    // Kept for the whole run and never destroyed: the run ends with exit().
    static QGuiApplication* app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    app = new QGuiApplication(argc, argv);
}

QString scratchFolder() {
    static QTemporaryDir dir;
    return dir.path();
}

} // namespace fuzz
