/*
 * Connects the mail windows to the messenger. installMailWindows fills empty service entries with
 * closures that look up the main window and its mail panel on each call, and attachMailPanel adds
 * that panel as a tab. Because the lookup happens at call time, the services may be installed
 * before any main window exists; until then they do nothing or return null or 0. The closures hold
 * the context by reference, so the context must outlive the services.
 */
#include "messenger/main/MailWindows.h"

#include <QTabWidget>

#include "messenger/core/MessengerContext.h"
#include "messenger/irc/IRCServ.h"
#include "messenger/mail/frmMailPanel.h"
#include "messenger/mail/frmSendMail.h"
#include "messenger/mail/frmViewMail.h"
#include "messenger/main/Form1.h"
#include "messenger/main/MessengerWindows.h"

namespace telvora {

namespace {

frmMailPanel* mailPanel(MessengerContext& context) {
    Form1* main = mainWindow(context);
    // Null when there is no main window or no panel has been attached to it yet; the panel is
    // found among the window's children.
    return main ? main->findChild<frmMailPanel*>() : nullptr;
}

// Mail windows belong to the main window: they go with it at the latest.
void openViewer(MessengerContext& context, const QString& name) {
    (new frmViewMail(context, mainWindow(context)))->DisplayFile(name);
}

} // namespace

void installMailWindows(MessengerContext& context) {
    MessengerServices& services = context.services();
    // An entry somebody filled already (another part's, a test's) is kept.
    const auto fill = [](auto& entry, auto service) {
        if (!entry)
            entry = std::move(service);
    };
    fill(services.RefreshMailList, [&context] {
        if (frmMailPanel* panel = mailPanel(context))
            panel->RefreshMailList();
    });
    // Each call opens a new viewer; there is no reuse of an already open one.
    fill(services.DisplayMail, [&context](const QString& name) { openViewer(context, name); });
    // Like the viewer, each send opens its own compose window owned by the main window.
    fill(services.StartSend, [&context](const QString& ToUser, const QString& Template,
                                        bool TemplateRTF, const QString& Subject) {
        (new frmSendMail(context, mainWindow(context)))
            ->StartSend(ToUser, Template, TemplateRTF, Subject);
    });
    fill(services.showReceivedMail, [&context] {
        frmMailPanel* panel = mailPanel(context);
        if (!panel)
            return;
        // The page the member looks at stays: only the folder the page lists changes.
        panel->MailView = frmMailPanel::Incoming;
    });
    fill(services.mailStatus, [&context](const QString& text, const QColor& color, bool bold) {
        if (Form1* main = mainWindow(context))
            main->setMailStatus(text, color, bold);
    });
    fill(services.announcementView, [&context]() -> QWidget* {
        frmMailPanel* panel = mailPanel(context);
        return panel ? panel->picAnn() : nullptr;
    });
    fill(services.ircLineCount,
         [&context](const QString& Target, const QString& Text, bool IsSpecial) {
             Form1* main = mainWindow(context);
             // The number of PRIVMSG lines the IRC control would split the text into, so callers
             // can size a message before sending it.
             return main ? int(main->IRCServ1()
                                   .messageLines(QStringLiteral("PRIVMSG"), Target, Text, IsSpecial)
                                   .size())
                         : 0;
         });
}

void attachMailPanel(MessengerContext& context, Form1& window) {
    auto* panel = new frmMailPanel(context, &window);
    // The panel's own open hook uses the same viewer path as the DisplayMail service.
    panel->openMail = [&context](const QString& name) { openViewer(context, name); };
    // addTab appends, so Messages takes the next index after the pages already present.
    window.tabs().addTab(panel, QStringLiteral("Messages"));
}

} // namespace telvora
