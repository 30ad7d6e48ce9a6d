/*
 * Socket start-up and stop that do no work, plus TakeLine, which splits CR LF terminated lines off
 * the front of a byte buffer.
 */
#include "host/net/mdlDataConnection.h"

namespace ardovan::mdlDataConnection {

bool StartWinsock(QString& description) {
    description = QStringLiteral("Qt Network sockets");
    return true;
}

void StopWinsock() {}

QByteArray TakeLine(QByteArray& text) {
    const qsizetype end = text.indexOf("\r\n");
    if (end < 0) {
        QByteArray all;
        all.swap(text);
        return all;
    }
    QByteArray line = text.left(end);
    // end + 2 drops the CR LF as well, so "a\r\nb" returns "a" and leaves "b" for the next call.
    text.remove(0, end + 2);
    return line;
}

} // namespace ardovan::mdlDataConnection
