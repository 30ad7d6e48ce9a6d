#pragma once

#include "host/core/HostContext.h"
#include "host/shell/frmArdovan.h"
#include "tests/support/QtPrinters.h"

#include <memory>

#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A host of its own for one test: a fresh program folder, the host's registry values cleared,
// the test plug-in registered, windows and desktop services that only record, echoes that are
// always answered without the network, and an end of the process that is recorded instead of
// ending the test program.
class TestHost {
public:
    TestHost();
    ~TestHost();

    QString programFolder() const { return m_dir.path(); }
    void writePluginList(const QByteArray& content) const;
    // The usual list: the test plug-in started with the host at index 0.
    void writeTestPluginList() const;

    ardovan::frmArdovan::StartResult start(const QString& commandLine = {});

    ardovan::HostContext& host() { return *m_host; }
    ardovan::frmArdovan& main() { return *m_main; }
    QStringList calls;    // what the windows and services were asked to do
    QList<int> endedWith; // exit codes the host asked for

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ardovan::HostContext> m_host;
    std::unique_ptr<ardovan::frmArdovan> m_main;
};

} // namespace testsupport
