#pragma once

#include "host/core/HostWindows.h"
#include "platform/net/NetworkParams.h"

#include <functional>

#include <QWidget>

class QLabel;
class QPushButton;

namespace ardovan {

// The hidden form that collects the computer's network parameters for the components panel's
// home page: loading it fills the page, and it is unloaded again without ever being shown. It
// also carries the developers' button row, which opens their test windows through the host's
// windows; since the form never shows, no user reaches those buttons.
class frmNetTools : public QWidget {
    Q_OBJECT
public:
    // Receives a home-page row ("Host name:") and its value.
    using DetailSink = std::function<void(const QString& row, const QString& value)>;

    // `windows`: where the buttons open their windows (none: the buttons do nothing).
    explicit frmNetTools(DetailSink sink, HostWindows* windows = nullptr,
                         const platform::net::NetworkParamsPaths& paths = {},
                         QWidget* parent = nullptr);

    // Fills the rows: host name, NetBIOS scope, routing, WINS proxy, NetBIOS resolution and
    // the first DNS server. A failure to read the parameters is the one message box.
    void RefreshDetails();

    // "Get DNS Servers": the same parameters into the form's own labels, every DNS server.
    void Command1_Click();

    // The buttons by their form names ("Command1" .. "Command10"); null for another name.
    QPushButton* button(const QString& name) const;
    // The form's own value label of a row ("DNS Server:"); null for another row.
    QLabel* value(const QString& row) const;

private:
    // Reads the parameters and hands each row to `sink`; false after the failure box.
    bool readDetails(const DetailSink& sink, bool everyDnsServer);
    QPushButton* addButton(const QString& name, const QString& caption,
                           std::function<void()> action);

    DetailSink m_sink;
    HostWindows* m_windows;
    platform::net::NetworkParamsPaths m_paths;
    QList<QPushButton*> m_buttons;
    QList<QPair<QString, QLabel*>> m_values;
};

} // namespace ardovan
