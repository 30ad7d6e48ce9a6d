#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>

#include "messenger/core/modAnnounceManager.h"

namespace telvora {

class MessengerContext;

// Announcements with the service bot ArdovanServ. At every mail check it asks for the first
// announcement newer than the last one it has ("ANN HAS n"); each reply of the bot is one of
//
//     NO              nothing new
//     ANNID n         the last number becomes n, nothing is stored
//     ANN <record>    one announcement: appended to Mail/Announcements.lst, popped up unless
//                     the settings say otherwise, and the announcements view refreshed
//
// and the last number is saved (Information\AnnID) after every reply. What it does beyond the
// bare exchange, so that the list holds only what it can show:
// - a record is stored only when all six of its fields are there and well formed (a posting
//   time of another form is kept as given); a broken one is left out with a note on standard
//   error, and its number (when it has one) still counts as seen, so the bot moves on; a
//   number beyond 32 bits (in a record or in ANNID) is out of range and moves nothing;
// - a record whose number is not above the last one is a repeat and is not stored again;
// - a record the list could not take leaves the last number as it was, so it comes again;
// - the list is replaced atomically, never half written.
class AnnounceExchange : public modAnnounceManager {
public:
    explicit AnnounceExchange(MessengerContext& context);

    // Sends one CTCP text to the service bot (set by the main window's owner).
    std::function<void(const QString& text)> sendToBot;

    void HandleAnnData(const QString& Text) override;
    void CheckAnn() override;
    // Stores one record and asks for its popup; false when it was not stored.
    bool WriteAnnouncement(const QString& Record);

    // The list file of this messenger.
    QString listPath() const;

private:
    bool popupWanted(int category) const;
    static std::optional<qint32> leadingNumber(const QString& text);

    MessengerContext& m_context;
};

} // namespace telvora
