/*
 * Carries out mail-related driver commands against a running messenger. Each verb finds its
 * windows as children of the main window, presses the same controls a user would, and either
 * reports what it sees through `say` or returns an error text, where an empty text means success.
 * compose opens a compose window from the mail panel, fills it in, applies its flags and sends it.
 * reply and compose-send press buttons on the newest window, while viewers, composers and
 * mailpanel print one line per window or row. settle runs pending deletions, so a window closed by
 * a click is really gone before the check that follows.
 */
#include "tests/support/driver/MailWindowCommands.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include "messenger/core/MessengerContext.h"
#include "messenger/mail/frmExpire.h"
#include "messenger/mail/frmMailPanel.h"
#include "messenger/mail/frmSendMail.h"
#include "messenger/mail/frmViewMail.h"
#include "messenger/main/Form1.h"
#include "messenger/main/MessengerWindows.h"
#include "platform/ui/RichTextBox.h"

namespace testsupport {

using namespace telvora;

namespace {

QString oneLine(QString text) {
    // "\r\n" goes first: replacing a lone '\n' first would leave a stray '\r' in front of each
    // marker.
    text.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
    // Rich-text controls can separate paragraphs with U+2029, so those are flattened as well.
    text.replace(QChar::ParagraphSeparator, QLatin1String("\\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return text;
}

// Open windows of a kind, oldest first; windows about to go are left out.
template <typename Window> QList<Window*> openWindows(MessengerContext& context) {
    QList<Window*> open;
    // No main window gives an empty list. Only visible windows count, so a closed window still
    // waiting for deletion is left out.
    if (Form1* main = mainWindow(context)) {
        for (Window* w : main->findChildren<Window*>())
            if (w->isVisible())
                open << w;
    }
    return open;
}

void settle() {
    // Runs every pending deleteLater, for all receivers, so a QPointer to a closed window turns
    // null at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString compose(MessengerContext& context, const QString& args) {
    // "a@b|Hi|one\ntwo|urgent,24h" gives To "a@b", subject "Hi", a body with CRLF between its
    // lines, and the flags urgent and 24h. No field can contain '|'.
    const QStringList parts = args.split(QLatin1Char('|'));
    if (parts.size() < 3)
        return QStringLiteral("needs TO|SUBJECT|BODY[|FLAGS]");
    QString body = parts.at(2);
    body.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    // With no fourth part, value(3) is empty and SkipEmptyParts yields no flags.
    const QStringList flags = parts.value(3).split(QLatin1Char(','), Qt::SkipEmptyParts);
    frmMailPanel* panel =
        mainWindow(context) ? mainWindow(context)->findChild<frmMailPanel*>() : nullptr;
    if (!panel)
        return QStringLiteral("no mail panel");
    // The panel's "Send a mail to one or more of my friends".
    const QList<frmSendMail*> before = openWindows<frmSendMail>(context);
    panel->Label4_Click();
    const QList<frmSendMail*> after = openWindows<frmSendMail>(context);
    // The new window is found by count: exactly one more visible compose window must appear, and
    // the newest one is taken as the one just opened.
    if (after.size() != before.size() + 1)
        return QStringLiteral("no compose window opened");
    // A QPointer, so the check after sending can tell whether the window was deleted.
    QPointer<frmSendMail> w = after.last();
    w->Text1()->setText(parts.at(0));
    w->Text2()->setText(parts.at(1));
    w->RichTextBox1()->setPlainText(body);
    for (const QString& flag : flags) {
        if (flag == QLatin1String("urgent")) {
            w->button(frmSendMail::Priority)->trigger();
        } else if (flag.endsWith(QLatin1Char('h'))) {
            // The chooser is modal: it is answered from inside its own wait.
            const QString hours = flag.chopped(1);
            // Queued before the modal chooser opens: the zero timer fires inside the chooser's own
            // event loop, finds it among the window's children, fills it in and presses Command1.
            // If no chooser is found, it does nothing.
            QTimer::singleShot(0, w, [w, hours] {
                auto* chooser = w->findChild<frmExpire*>();
                if (!chooser)
                    return;
                chooser->Check1()->setChecked(true);
                chooser->Text1()->setText(hours);
                chooser->Combo1()->setCurrentIndex(0);
                chooser->findChild<QPushButton*>(QStringLiteral("Command1"))->click();
            });
            // Returns only after the chooser has closed, so expiry() can be compared: "24h" must
            // leave 24.
            w->button(frmSendMail::Expiration)->trigger();
            if (w->expiry() != hours.toInt())
                return QStringLiteral("expiry stayed %1").arg(w->expiry());
        } else {
            return QStringLiteral("unknown flag ") + flag;
        }
    }
    QAction* send = w->button(frmSendMail::Send);
    // Triggering a disabled action would do nothing, so this is reported as an error instead.
    if (!send->isEnabled())
        return QStringLiteral("Send is disabled");
    send->trigger();
    settle();
    // Success means the window was deleted once sending and settling were done; a window still
    // alive, even a hidden one, is an error.
    return w ? QStringLiteral("the compose window stayed open") : QString();
}

QString mailPanel(MessengerContext& context, const std::function<void(const QString&)>& say) {
    frmMailPanel* panel =
        mainWindow(context) ? mainWindow(context)->findChild<frmMailPanel*>() : nullptr;
    if (!panel)
        return QStringLiteral("no mail panel");
    // Switches the panel to the incoming list before its rows are read.
    panel->MailBtn_Click(frmMailPanel::Incoming);
    QTreeWidget* list = panel->ListView3();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        // Each row prints the integer stored under UserRole + 1 in column 0, then columns 1 and 4
        // joined by '|'.
        say(QStringLiteral("mailrow: %1 %2|%3")
                .arg(row->data(0, Qt::UserRole + 1).toInt())
                .arg(row->text(1), row->text(4)));
    }
    say(QStringLiteral("mailstatus: ") + mainWindow(context)->mailStatusText());
    return {};
}

} // namespace

bool MailWindowCommands::handles(const QString& verb) {
    static const QStringList verbs{QStringLiteral("compose"),   QStringLiteral("mailpanel"),
                                   QStringLiteral("viewers"),   QStringLiteral("reply"),
                                   QStringLiteral("composers"), QStringLiteral("compose-send")};
    return verbs.contains(verb);
}

QString MailWindowCommands::run(MessengerContext& context, const QString& verb, const QString& args,
                                const std::function<void(const QString&)>& say) {
    // Every verb finds its windows as children of the main window, so none can run without it.
    if (!mainWindow(context))
        return QStringLiteral("no main window");
    if (verb == QLatin1String("compose"))
        return compose(context, args);
    if (verb == QLatin1String("mailpanel"))
        return mailPanel(context, say);
    if (verb == QLatin1String("viewers")) {
        for (frmViewMail* v : openWindows<frmViewMail>(context))
            say(QStringLiteral("viewer: %1|%2|%3|%4|%5")
                    .arg(v->windowTitle(), v->Text1()->text(), v->Text2()->text(),
                         v->urgentShown() ? QStringLiteral("urgent") : QStringLiteral("plain"),
                         oneLine(v->RichTextBox1()->toPlainText())));
        return {};
    }
    if (verb == QLatin1String("reply")) {
        const QList<frmViewMail*> viewers = openWindows<frmViewMail>(context);
        if (viewers.isEmpty())
            return QStringLiteral("no viewer open");
        // Presses pic0 on the newest viewer, then settles, so any window the click closes is gone
        // before the next command.
        viewers.last()->findChild<QPushButton*>(QStringLiteral("pic0"))->click();
        settle();
        return {};
    }
    if (verb == QLatin1String("composers")) {
        for (frmSendMail* w : openWindows<frmSendMail>(context))
            say(QStringLiteral("composer: %1|%2|%3")
                    .arg(w->Text1()->text(), w->Text2()->text(),
                         oneLine(w->RichTextBox1()->toPlainText())));
        return {};
    }
    if (verb == QLatin1String("compose-send")) {
        const QList<frmSendMail*> open = openWindows<frmSendMail>(context);
        if (open.isEmpty())
            return QStringLiteral("no compose window open");
        QPointer<frmSendMail> w = open.last();
        // Triggered without checking isEnabled, unlike Send in compose.
        w->button(frmSendMail::Send)->trigger();
        settle();
        return w ? QStringLiteral("the compose window stayed open") : QString();
    }
    // handles() lists the same six verbs; a verb added there also needs a branch here.
    return QStringLiteral("unknown command");
}

} // namespace testsupport
