#include "messenger/mail/AnnounceExchange.h"

#include <cmath>

#include "messenger/core/MessengerContext.h"
#include "messenger/mail/AnnouncementList.h"
#include "messenger/mail/MailIcons.h"
#include "messenger/mail/MailListing.h"

namespace telvora {

AnnounceExchange::AnnounceExchange(MessengerContext& context) : m_context(context) {}

QString AnnounceExchange::listPath() const {
    return m_context.path(QStringLiteral("Mail/Announcements.lst"));
}

void AnnounceExchange::CheckAnn() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("CheckAnn"));
    trap.step([&] {
        if (sendToBot)
            sendToBot(QStringLiteral("ANN HAS ") + QString::number(m_context.globals().AnnID));
    });
}

std::optional<qint32> AnnounceExchange::leadingNumber(const QString& text) {
    // The leading decimal number, rounded half to even; 0 when there is none. A number beyond
    // 32 bits is no number of the service's: taking its nearest value would put the last
    // number where no real one can pass it, and every later announcement would be dropped.
    const double value = std::nearbyint(AnnouncementRecord::leadingNumber(text));
    if (std::isnan(value) || value > INT32_MAX)
        return std::nullopt;
    return value >= 0 ? qint32(value) : 0;
}

void AnnounceExchange::HandleAnnData(const QString& Text) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("HandleAnnData"));
    qint32& last = m_context.globals().AnnID;
    const qsizetype blank = Text.indexOf(QLatin1Char(' '));
    const QString word = blank < 0 ? Text : Text.left(blank);
    const QString rest = blank < 0 ? QString() : Text.mid(blank + 1);
    if ((word == QLatin1String("ANNID") || word == QLatin1String("ANN")) && blank < 0) {
        AnnouncementList::note(QStringLiteral("the service's %1 reply carries nothing").arg(word));
    } else if (word == QLatin1String("ANNID")) {
        if (const std::optional<qint32> id = leadingNumber(rest))
            last = *id;
        else
            AnnouncementList::note(
                QStringLiteral("the service's number %1 is out of range; ignored").arg(rest));
    } else if (word == QLatin1String("ANN")) {
        QString why;
        const std::optional<AnnouncementRecord> record = AnnouncementRecord::parse(rest, &why);
        if (!record) {
            // Seen all the same, so the next check asks for the one after it; standard error
            // names the one that was lost.
            const std::optional<qint32> id = leadingNumber(rest);
            AnnouncementList::note(QStringLiteral("announcement %1 of the service left out: %2")
                                       .arg(id ? QString::number(*id) : rest.section(' ', 0, 0))
                                       .arg(why));
            if (id && *id > last)
                last = *id;
        } else if (record->id <= last) {
            AnnouncementList::note(
                QStringLiteral("announcement %1 came again; it is kept once").arg(record->id));
        } else {
            // Not stored (the list could not be written): asked for again at the next check.
            bool stored = false;
            trap.step([&] { stored = WriteAnnouncement(rest); });
            trap.step([&] {
                if (stored)
                    last = record->id;
            });
            trap.step([&] { MessengerServices::run(m_context.services().refreshAnnouncements); });
        }
    }
    if (trap.aborted())
        return;
    trap.step([&] {
        m_context.settings().WriteSetting(QStringLiteral("Information"), QStringLiteral("AnnID"),
                                          QString::number(last));
    });
}

bool AnnounceExchange::popupWanted(int category) const {
    SettingsStore& s = m_context.settings();
    const auto is = [&s](const char* key, const char* fallback, const char* value) {
        return s.ReadSetting(QStringLiteral("Settings"), QString::fromLatin1(key),
                             QString::fromLatin1(fallback)) == QLatin1String(value);
    };
    if (is("ReceiveAnn", "T", "F"))
        return false;
    if (category == 6 && is("NoQueries", "F", "T"))
        return false;
    if (category == 7 && is("NoInfo", "F", "T"))
        return false;
    return true;
}

bool AnnounceExchange::WriteAnnouncement(const QString& Record) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("WriteAnnouncement"));
    const std::optional<AnnouncementRecord> record = AnnouncementRecord::parse(Record);
    if (!record)
        return false;
    bool stored = false;
    trap.step([&] {
        AnnouncementList(listPath()).append(Record);
        stored = true;
    });
    if (!stored || !popupWanted(record->category))
        return stored;
    // The text as received: its line breaks still read "[#n]".
    trap.step([&] {
        m_context.globals().ShowPopup(QStringLiteral("Announcement"), record->text,
                                      MailIcons::listIcon(MailListing::IconRead), 1, false,
                                      QString(), false, 3, 1);
    });
    return true;
}

} // namespace telvora
