#include "messenger/main/AnnouncementWindows.h"

#include <memory>

#include <QPointer>

#include "messenger/core/MessengerContext.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/mail/frmAnnounce.h"
#include "messenger/mail/frmAnnouncements.h"
#include "messenger/main/Form1.h"
#include "messenger/main/MessengerWindows.h"
#include "platform/ui/WindowFront.h"

namespace telvora {

namespace {

struct AnnouncementWindows {
    QPointer<frmAnnouncements> list;
    QPointer<frmAnnounce> editor;
};

// The list window, loaded (hidden) when it is not; it belongs to the main window.
frmAnnouncements& listWindow(MessengerContext& context, AnnouncementWindows& windows) {
    if (!windows.list) {
        windows.list = new frmAnnouncements(context, mainWindow(context));
        windows.list->Form_Load();
    }
    return *windows.list;
}

} // namespace

void installAnnouncementWindows(MessengerContext& context) {
    MessengerServices& services = context.services();
    const auto fill = [](auto& entry, auto service) {
        if (!entry)
            entry = std::move(service);
    };
    auto windows = std::make_shared<AnnouncementWindows>();
    fill(services.loadAnnouncements, [&context, windows] { listWindow(context, *windows); });
    fill(services.unloadAnnouncements, [windows] {
        delete windows->editor;
        delete windows->list;
    });
    fill(services.refreshAnnouncements, [windows] {
        // Only a loaded window lists again; without one there is nothing to refresh.
        if (windows->list)
            windows->list->LoadList();
    });
    // Both windows open from the Messages page's links, at the member's own click: they come
    // back from minimised and take the foreground.
    fill(services.showAnnouncementList, [&context, windows] {
        frmAnnouncements& list = listWindow(context, *windows);
        platform::ui::WindowFront::bringToFront(&list);
        list.LoadList();
    });
    fill(services.showAnnouncementEditor, [&context, windows] {
        if (!windows->editor) {
            windows->editor = new frmAnnounce(context, mainWindow(context));
            windows->editor->sendToBot = [&context](const QString& text) {
                if (Form1* main = mainWindow(context))
                    main->IRCServ1().SendText(modDeclerations::ServiceNick(), text, true);
            };
        }
        platform::ui::WindowFront::bringToFront(windows->editor);
    });
}

} // namespace telvora
