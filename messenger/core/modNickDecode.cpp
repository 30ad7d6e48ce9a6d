/*
 * Splits a tagged nickname into its bare nick and the state its tag names, looked up in the
 * known-states lines. GetNickDesc only reads the list, so its answer reflects whatever the last
 * LoadPerflixes or setPerflixList put there.
 */
#include "messenger/core/modNickDecode.h"

#include <cmath>

#include <QDir>
#include <QFileInfo>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/TextCodec.h"
#include "messenger/core/modBasicIO.h"

namespace telvora {

modNickDecode::modNickDecode(QString file, ErrorTrap& trap)
    : m_file(std::move(file)), m_trap(trap) {}

QString modNickDecode::TruncNick(const QString& nick) {
    const qsizetype bracket = nick.indexOf(QLatin1Char('['));
    return bracket < 0 ? nick : nick.left(bracket);
}

void modNickDecode::GetNickDesc(QString& nick, QString& status, quint8& icon) const {
    // Copied first because nick is overwritten with the bare name before the tag is read.
    const QString tagged = nick;
    nick = TruncNick(tagged);
    status = OnlineStatus();
    icon = OnlineIcon;
    const qsizetype bracket = tagged.indexOf(QLatin1Char('['));
    if (bracket < 0)
        return;
    // Takes everything after the first "[" and removes every "]", so "Bob[ dnd ]" gives the tag
    // "DND".
    QString tag = tagged.mid(bracket + 1);
    tag.remove(QLatin1Char(']'));
    tag = tag.trimmed().toUpper();
    for (const QString& line : m_perflixList) {
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.size() < 3 || fields.at(0).trimmed().toUpper() != tag)
            continue;
        // The icon field is rounded, so "3.6" gives 4. A value outside 0 to 255 skips only this
        // record, and a later record with the same tag can still match.
        const double number = std::round(modBasicIO::LeadingNumber(fields.at(2)));
        if (number < 0 || number > 255)
            continue;
        status = fields.at(1);
        icon = quint8(number);
        return;
    }
    // The lists mark a friend who is not on the server so; no state list need know the tag
    // (the member's own state menu offers only the list's states).
    if (tag == QLatin1String("OFFLINE")) {
        status = OfflineStatus();
        icon = OfflineIcon;
    }
}

void modNickDecode::LoadPerflixes() {
    TrapScope trap(m_trap, QStringLiteral("LoadPerflixes"));
    QString text;
    // A missing file returns without reading, so text stays empty and the second step fills the
    // list from the lines of an empty text.
    trap.step([&] {
        const QFileInfo info(m_file);
        if (!info.absoluteDir().exists())
            throw MessengerError(76, QStringLiteral("Path not found"));
        if (!info.exists())
            return;
        if (!TextCodec::readFile(m_file, &text))
            throw MessengerError(75, QStringLiteral("Path/File access error"));
    });
    trap.step([&] { m_perflixList = TextCodec::splitLines(text); });
}

} // namespace telvora
