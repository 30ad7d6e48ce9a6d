#pragma once

namespace telvora {

class MessengerContext;

// The announcements windows in the messenger: the one announcements list of the messenger's
// run (loaded hidden with the main window, refreshed when an announcement arrives) and the
// announcement editor (one at a time, a new one after each use).

// Fills the announcement entries of the messenger's services (once is enough; again does no
// harm: entries already filled are kept).
void installAnnouncementWindows(MessengerContext& context);

} // namespace telvora
