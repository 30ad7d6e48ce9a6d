#include "host/tools/frmNetTools.h"

#include "platform/ui/Prompts.h"

namespace ardovan {

namespace {

QString enabledText(bool on) {
    return on ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
}

} // namespace

frmNetTools::frmNetTools(DetailSink sink, const platform::net::NetworkParamsPaths& paths,
                         QWidget* parent)
    : QWidget(parent), m_sink(std::move(sink)), m_paths(paths) {
    RefreshDetails();
}

void frmNetTools::RefreshDetails() {
    platform::net::NetworkParams p;
    const quint32 status = platform::net::NetworkParams::read(&p, m_paths);
    if (status != platform::net::NetworkParams::Success &&
        status != platform::net::NetworkParams::BufferOverflow) {
        platform::ui::Prompts::message(
            QStringLiteral("GetNetworkParams sizing failed with error ") + QString::number(status),
            QStringLiteral("Ardovan"), platform::ui::PromptIcon::None);
        return;
    }
    if (!m_sink)
        return;
    m_sink(QStringLiteral("Host name:"), p.hostName);
    m_sink(QStringLiteral("NetBIOS scope ID:"), p.scopeId);
    m_sink(QStringLiteral("IP Routing:"), enabledText(p.enableRouting));
    m_sink(QStringLiteral("WINS proxy:"), enabledText(p.enableProxy));
    m_sink(QStringLiteral("NetBIOS Resolution:"), enabledText(p.enableDns));
    m_sink(QStringLiteral("DNS Server:"), p.dnsServers.value(0));
}

} // namespace ardovan
