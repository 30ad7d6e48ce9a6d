#pragma once

#include <QString>

namespace telvora {

// Announcements fetched from the service bot: what the rest of the messenger calls of them.
// The store and the list come with the announcements window; until then a reply is not kept.
// One instance per messenger, kept by the messenger's context.
class modAnnounceManager {
public:
    virtual ~modAnnounceManager() = default;

    // An "ANN" reply of the service bot, without the word ANN ("NO", "ANNID n", "ANN record").
    virtual void HandleAnnData(const QString& Text);
    // The announcements check that runs after every mail check.
    virtual void CheckAnn();
};

} // namespace telvora
