#pragma once

#include <QString>

namespace ardovan {

// What the download window decides about fetching the node list. The body goes to a file beside
// the list (servers.xml.part) and replaces the list by a rename only when the download is
// whole, so a failed or cancelled download never touches the list in use.
class NodeListDownload {
public:
    static QString partPath(const QString& target) { return target + QStringLiteral(".part"); }
    // A download that ended with the connection's close is whole when the reply was 200 and
    // either the announced length arrived, or no length was announced and some body came.
    static bool isWhole(int httpReply, qint64 announcedLength, qint64 receivedBytes);
    // Why a download failed, for the error box; empty for codes it has no text for.
    static QString failureText(int reason);
    // The box's whole text for a failure.
    static QString failureMessage(int reason);
    // "42 %" of the announced length; empty when the length tells nothing.
    static QString percentText(qint64 receivedBytes, qint64 announcedLength);
    // Puts the downloaded file in place of `target` in one step. False (and the old file as it
    // was) when the rename fails.
    static bool commit(const QString& target);
    // Removes what a failed download left beside `target`.
    static void discard(const QString& target);
};

} // namespace ardovan
