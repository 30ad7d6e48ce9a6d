/*
 * Shows the server's message of the day in a chat view inside a fixed-size white window, and keeps
 * the Settings\ShowMOTD value in step with the window's check box. Display reads that value first
 * and, for anything but "1", closes the window, which deletes itself on close. Otherwise it clears
 * the view, adds the lines and brings the window up. Each step runs under the error trap, which
 * receives any failure.
 */
#include "messenger/main/frmMOTD.h"

#include "messenger/chat/IRCWin.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/MessengerIcons.h"
#include "platform/ui/WindowFront.h"

namespace telvora {

namespace {

const QString SettingsSection = QStringLiteral("Settings");
const QString ShowKey = QStringLiteral("ShowMOTD");

// Turns the layout sizes, kept at fifteen units to a pixel, into rounded pixels: 5505 gives 367
// and 3570 gives 238.
int px(int twips) {
    return qRound(twips / 15.0);
}

} // namespace

frmMOTD::frmMOTD(MessengerContext& context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_context(context), m_irc(new IRCWin(context, this)),
      m_check1(new QCheckBox(
          QStringLiteral("Show Message Of The Day (MOTD) when connected to served"), this)) {
    setObjectName(QStringLiteral("frmMOTD"));
    // This makes the close() that Display calls when switched off end the window's life as well.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Message Of The Day"));
    setFixedSize(px(5505), px(3570));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    auto* image1 = new QLabel(this);
    image1->setPixmap(MessengerIcons::ircIcon());
    image1->setGeometry(px(120), px(120), px(480), px(480));
    m_irc->setGeometry(px(720), px(120), px(4695), px(3015));

    m_check1->setGeometry(px(120), px(3240), px(5295), px(255));
    QPalette grey = m_check1->palette();
    grey.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    m_check1->setPalette(grey);
    // Starts checked because the window only shows while the setting is "1".
    m_check1->setChecked(true);
    connect(m_check1, &QCheckBox::clicked, this, &frmMOTD::Check1_Click);
}

bool frmMOTD::Display(const QString& Text) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Display"));
    bool shown = true;
    trap.step([&] {
        // Any stored value but "1" counts as switched off, with "1" as the default passed to the
        // read.
        if (m_context.settings().ReadSetting(SettingsSection, ShowKey, QStringLiteral("1")) !=
            QLatin1String("1")) {
            shown = false;
            close();
        }
    });
    // After a closing the result is false and nothing more runs, since the window is already on
    // its way to deletion.
    if (!shown || trap.aborted())
        return shown;
    // Matches the box to the setting just read as "1".
    trap.step([&] { m_check1->setChecked(true); });
    // Clears the previous message, so a new login does not stack a second copy below the first.
    trap.step([&] { m_irc->Reset(); });
    // A text with no CR LF gives one line, and an empty text gives one empty line.
    for (const QString& line : Text.split(QStringLiteral("\r\n")))
        trap.step([&] { m_irc->AddIRCLine(line, 3, 2); });
    // Every login brings it, a reconnect too: the keys of a member typing in a chat stay there.
    trap.step([&] { platform::ui::WindowFront::showOnTopInBackground(this); });
    return true;
}

void frmMOTD::Check1_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Check1_Click"));
    trap.step([&] {
        // Stores "1" or "0" from the box's new state; a failed write becomes a MessengerError for
        // the trap, and the box keeps its new state.
        if (!m_context.settings().WriteSetting(SettingsSection, ShowKey,
                                               m_check1->isChecked() ? QStringLiteral("1")
                                                                     : QStringLiteral("0")))
            throw MessengerError(75, QStringLiteral("Cannot store the setting"));
    });
}

} // namespace telvora
