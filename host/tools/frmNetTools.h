#pragma once

#include "platform/net/NetworkParams.h"

#include <functional>

#include <QWidget>

namespace ardovan {

// The hidden form that collects the computer's network parameters for the components panel's
// home page: loading it fills the page, and it is unloaded again without ever being shown.
class frmNetTools : public QWidget {
    Q_OBJECT
public:
    // Receives a home-page row ("Host name:") and its value.
    using DetailSink = std::function<void(const QString& row, const QString& value)>;

    explicit frmNetTools(DetailSink sink, const platform::net::NetworkParamsPaths& paths = {},
                         QWidget* parent = nullptr);

    // Fills the rows: host name, NetBIOS scope, routing, WINS proxy, NetBIOS resolution and
    // the first DNS server. A failure to read the parameters is the one message box.
    void RefreshDetails();

private:
    DetailSink m_sink;
    platform::net::NetworkParamsPaths m_paths;
};

} // namespace ardovan
