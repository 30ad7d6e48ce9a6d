/*
 * Panel showing the computer's network parameters in six caption/value rows, above a row of
 * buttons that open other tool windows through HostWindows. The constructor builds both and calls
 * RefreshDetails. That reads the parameters and passes each row's text to the DetailSink given at
 * construction. "Get DNS Servers" reads again but writes into the panel's own value labels,
 * listing every DNS server one per line instead of only the first.
 */
#include "host/tools/frmNetTools.h"

#include "platform/ui/Prompts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardovan {

namespace {

QString enabledText(bool on) {
    return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
}

// These captions are both the labels shown and the keys that value() and readDetails use, so a
// caption changed here must also change in readDetails.
const char* const Rows[] = {"Host name:",  "NetBIOS scope ID:",   "IP Routing:",
                            "WINS proxy:", "NetBIOS Resolution:", "DNS Server:"};

} // namespace

frmNetTools::frmNetTools(DetailSink sink, HostWindows* windows,
                         const platform::net::NetworkParamsPaths& paths, QWidget* parent)
    : QWidget(parent), m_sink(std::move(sink)), m_windows(windows), m_paths(paths) {
    setObjectName(QStringLiteral("frmNetTools"));
    auto* grid = new QGridLayout;
    for (const char* row : Rows) {
        auto* caption = new QLabel(QString::fromLatin1(row), this);
        auto* value = new QLabel(QStringLiteral("-"), this);
        value->setTextFormat(Qt::PlainText);
        const int line = grid->rowCount();
        grid->addWidget(caption, line, 0);
        grid->addWidget(value, line, 1);
        m_values.append({QString::fromLatin1(row), value});
    }

    using Form = HostWindows::DevForm;
    // Makes one handler per form. Each handler checks m_windows when clicked, so with a null
    // HostWindows those buttons do nothing.
    const auto open = [this](Form form) {
        return [this, form] {
            if (m_windows)
                m_windows->showDevForm(form);
        };
    };
    auto* row = new QHBoxLayout;
    row->addWidget(addButton(QStringLiteral("Command1"), QStringLiteral("Get DNS Servers"),
                             [this] { Command1_Click(); }));
    row->addWidget(addButton(QStringLiteral("Command2"), QStringLiteral("Ping"), open(Form::Ping)));
    row->addWidget(addButton(QStringLiteral("Command10"), QStringLiteral("TraceRoute"),
                             open(Form::TraceRoute)));
    row->addWidget(addButton(QStringLiteral("Command8"), QStringLiteral("Command8"),
                             open(Form::UserValidation)));
    row->addWidget(addButton(QStringLiteral("Command3"), QStringLiteral("Command3"), [this] {
        if (m_windows)
            m_windows->showChannelConverter();
    }));
    row->addWidget(addButton(QStringLiteral("Command4"), QStringLiteral("Operational APs"),
                             open(Form::AccessPointStatus)));
    row->addWidget(
        addButton(QStringLiteral("Command5"), QStringLiteral("arLookUp"), open(Form::LookUp)));
    row->addWidget(
        addButton(QStringLiteral("Command6"), QStringLiteral("values"), open(Form::Values)));
    // An empty action means addButton connects nothing, so this button does nothing when clicked.
    row->addWidget(addButton(QStringLiteral("Command9"), QStringLiteral("Command9"), {}));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(row);

    RefreshDetails();
}

QPushButton* frmNetTools::addButton(const QString& name, const QString& caption,
                                    std::function<void()> action) {
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    // Every button is kept, with or without an action, so button() can find it by object name.
    if (action)
        connect(button, &QPushButton::clicked, this, std::move(action));
    m_buttons.append(button);
    return button;
}

// Linear search by object name; the first match wins, and an unknown name gives null.
QPushButton* frmNetTools::button(const QString& name) const {
    for (QPushButton* b : m_buttons) {
        if (b->objectName() == name)
            return b;
    }
    return nullptr;
}

QLabel* frmNetTools::value(const QString& row) const {
    for (const auto& [name, label] : m_values) {
        if (name == row)
            return label;
    }
    return nullptr;
}

bool frmNetTools::readDetails(const DetailSink& sink, bool everyDnsServer) {
    platform::net::NetworkParams p;
    // BufferOverflow is accepted like Success, and the fields read into p are passed on in both
    // cases.
    const quint32 status = platform::net::NetworkParams::read(&p, m_paths);
    if (status != platform::net::NetworkParams::Success &&
        status != platform::net::NetworkParams::BufferOverflow) {
        // Any other status shows a message and returns false before the sink is called, so no row
        // text changes.
        platform::ui::Prompts::message(
            QStringLiteral("GetNetworkParams sizing failed with error ") + QString::number(status),
            QStringLiteral("Ardovan"), platform::ui::PromptIcon::None);
        return false;
    }
    // With no sink the read still runs, so a failure message can still appear.
    if (!sink)
        return true;
    sink(QStringLiteral("Host name:"), p.hostName);
    sink(QStringLiteral("NetBIOS scope ID:"), p.scopeId);
    sink(QStringLiteral("IP Routing:"), enabledText(p.enableRouting));
    sink(QStringLiteral("WINS proxy:"), enabledText(p.enableProxy));
    sink(QStringLiteral("NetBIOS Resolution:"), enabledText(p.enableDns));
    sink(QStringLiteral("DNS Server:"),
         everyDnsServer ? p.dnsServers.join(QLatin1Char('\n')) : p.dnsServers.value(0));
    return true;
}

void frmNetTools::RefreshDetails() {
    // The result is ignored, since a failure has already been shown as a message.
    readDetails(m_sink, false);
}

void frmNetTools::Command1_Click() {
    readDetails(
        [this](const QString& row, const QString& text) {
            // A row name without a matching label is skipped.
            if (QLabel* label = value(row))
                label->setText(text);
        },
        true);
}

} // namespace ardovan
