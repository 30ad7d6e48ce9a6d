/*
 * Holds the download window's decisions about fetching the node list. isWhole judges whether a
 * finished reply is complete, the text helpers build the error box and progress figure, and commit
 * or discard settle the ".part" file beside the list. commit is meant for a download isWhole
 * accepted, and discard for any other outcome.
 */
#include "host/apcheck/NodeListDownload.h"

#include "host/net/DataConnection.h"

#include <cmath>
#include <cstdio>

#include <QFile>

namespace ardovan {

bool NodeListDownload::isWhole(int httpReply, qint64 announcedLength, qint64 receivedBytes) {
    // Any reply other than 200 is not whole, whatever its length.
    if (httpReply != 200)
        return false;
    // For example, announced 1000 and received 999 is not whole. With no length announced
    // (negative), any non-empty body is whole, and an empty one is not.
    return announcedLength >= 0 ? receivedBytes == announcedLength : receivedBytes > 0;
}

QString NodeListDownload::failureText(int reason) {
    switch (reason) {
    case DataConnection::ConnectionLost:
        return QStringLiteral("Connection lost!");
    case DataConnection::Aborted:
        return QStringLiteral("Download canceled by user!");
    case DataConnection::SendFailed:
        return QStringLiteral("Cannot send data!");
    case DataConnection::BadReply:
        return QStringLiteral("HTTP Error!");
    case DataConnection::HostUnreachable:
        return QStringLiteral("Cannot connect to server!");
    case DataConnection::FileFailed:
        return QStringLiteral("Cannot create cache file!");
    case DataConnection::ProxyUnreachable:
        return QStringLiteral("Cannot connect to proxy server!");
    case DataConnection::ProxyRejected:
        return QStringLiteral("Proxy requests rejected or failed!");
    case DataConnection::ProxyMethodRefused:
        return QStringLiteral("Proxy 'Auth' method not accepted!");
    case DataConnection::ProxyLoginRefused:
        return QStringLiteral("User password not accepted!");
    case DataConnection::BadUrl:
        return QStringLiteral("Invalid URL!");
    default:
        return {};
    }
}

QString NodeListDownload::failureMessage(int reason) {
    return QStringLiteral("Unable to download data file from server! The follow error has "
                          "occured:\n") +
           failureText(reason);
}

QString NodeListDownload::percentText(qint64 receivedBytes, qint64 announcedLength) {
    // A zero or negative length gives an empty text and also avoids dividing by zero.
    if (announcedLength <= 0)
        return {};
    // For example, 421 of 1000 bytes is 42.1, which rounds to "42 %".
    return QString::number(std::llround(double(receivedBytes) * 100.0 / double(announcedLength))) +
           QStringLiteral(" %");
}

bool NodeListDownload::commit(const QString& target) {
    // rename() replaces the old list in one step; there is never a moment without a list.
    return std::rename(QFile::encodeName(partPath(target)).constData(),
                       QFile::encodeName(target).constData()) == 0;
}

void NodeListDownload::discard(const QString& target) {
    QFile::remove(partPath(target));
}

} // namespace ardovan
