#pragma once

#include <functional>

#include <QString>

namespace telvora {
class MessengerContext;
}

namespace testsupport {

// The driver's commands for the offline mail windows, worked through the real windows as a
// member would (buttons clicked, boxes typed into):
//   compose TO|SUBJECT|BODY|FLAGS   a new compose window from the mail panel's link; FLAGS
//                   may hold "urgent" (presses Priority) and "Nh" (an expiry of N hours set in
//                   the expiry chooser); then Send. BODY takes "\n" for a line break
//   mailpanel       print the Messages page's rows ("mailrow: ICON FROM|SUBJECT", ICON 1
//                   unread, 2 read, 3 urgent and unread, 5 outgoing) and its status line
//                   ("mailstatus: ...") after a fresh listing of the received mail
//   viewers         print every open mail viewer ("viewer: CAPTION|FROM|SUBJECT|urgent or
//                   plain|BODY", line breaks as "\n")
//   reply           press Reply in the newest open viewer
//   composers       print every open compose window ("composer: TO|SUBJECT|BODY")
//   compose-send    press Send in the newest open compose window
class MailWindowCommands {
public:
    static bool handles(const QString& verb);
    // Runs one command; an empty string when it worked, else why not.
    static QString run(telvora::MessengerContext& context, const QString& verb, const QString& args,
                       const std::function<void(const QString&)>& say);
};

} // namespace testsupport
