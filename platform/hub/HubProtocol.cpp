/*
 * Encodes tray-menu command ids and splits popup keys, so that a click can be routed back to the
 * plug-in that made the item or popup.
 */
#include "platform/hub/HubProtocol.h"

namespace platform::hub {

qint32 MenuItemData(qint32 srcId, qint32 item)
{
    // Only the low byte of each input counts. Example: srcId 3 and item 5 give (3*256 + 256) | 5 =
    // 1029, and times 100 that is 102900.
    return (((srcId & 255) * 256 + 256) | (item & 255)) * 100;
}

quint8 MenuItemNumber(qint32 commandId) { return quint8((commandId / 100) & 255); }

quint8 MenuItemPlugin(qint32 commandId)
{
    // Undoes MenuItemData: 102900 / 100 = 1029, its high part 1024 / 256 = 4, and 4 minus 1 gives
    // plug-in 3.
    return quint8(((commandId / 100) & ~255) / 256 - 1);
}

QString PopupKeyBuild(qint32 srcId, const QString& ownKey)
{
    return QString::number(srcId) + QLatin1Char('|') + ownKey;
}

PopupKeyParts PopupKeySplit(const QString& storedKey)
{
    PopupKeyParts parts;
    const qsizetype bar = storedKey.indexOf(QLatin1Char('|'));
    const QString head = bar < 0 ? storedKey : storedKey.left(bar);
    // Like Val(): the leading number of the text, 0 when there is none.
    bool ok = false;
    // When the whole head is not a number, the digits after an optional sign are taken instead:
    // "7x|k" gives 7, while "abc" and "-" give 0.
    qint64 value = head.trimmed().toLongLong(&ok);
    if (!ok) {
        qsizetype i = 0;
        const QString t = head.trimmed();
        if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+')))
            ++i;
        while (i < t.size() && t[i].isDigit())
            ++i;
        value = t.left(i).toLongLong();
    }
    parts.dstId = qint32(value);
    parts.ownKey = bar < 0 ? QString() : storedKey.mid(bar + 1);
    return parts;
}

} // namespace platform::hub
