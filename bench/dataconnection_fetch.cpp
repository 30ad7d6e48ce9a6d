// A downloader of our own for the HTTP benchmark: one DataConnection fetching one URL into a
// file, in a process started fresh as curl is, so that the two compare like with like.
//
//   dataconnection_fetch URL FILE [PACKET_SIZE]
//
// Exits 0 when the whole resource arrived, 1 when the download failed, 2 on bad arguments.
#include "host/net/DataConnection.h"

#include <cstdio>

#include <QCoreApplication>
#include <QStringList>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: dataconnection_fetch URL FILE [PACKET_SIZE]\n");
        return 2;
    }
    ardovan::DataConnection c;
    c.setUseTempFile(false);
    c.setFilename(args.at(2));
    if (args.size() > 3)
        c.setPacketSize(args.at(3).toInt());
    int code = 1;
    QObject::connect(&c, &ardovan::DataConnection::Disconnected, &app, [&] {
        code = 0;
        app.quit();
    });
    QObject::connect(&c, &ardovan::DataConnection::DownloadFailed, &app, [&](int reason) {
        std::fprintf(stderr, "dataconnection_fetch: %s\n",
                     qPrintable(ardovan::DataConnection::FailureToString(reason)));
        app.quit();
    });
    c.FetchURLString(args.at(1));
    if (c.IsConnected())
        app.exec();
    return code;
}
