#pragma once

#include <QByteArray>
#include <QString>

// Module helpers of the download class. Qt's sockets need no library start-up and deliver
// their own notifications, so the socket-library calls only keep the calling order of the
// class's users valid.
namespace ardovan::mdlDataConnection {

// Always succeeds; `description` names the socket layer in use.
bool StartWinsock(QString& description);
void StopWinsock();
// The text up to the first CR LF; that line and its CR LF are removed from `text`. Without
// a CR LF the whole text is returned and `text` is left empty.
QByteArray TakeLine(QByteArray& text);

} // namespace ardovan::mdlDataConnection
