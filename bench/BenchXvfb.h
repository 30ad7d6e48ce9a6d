#pragma once

#include <QProcess>
#include <QString>

namespace bench {

// A private Xvfb for benchmarks that put real windows and a peer program on one X server: it
// picks a free display number itself (-displayfd). display() is empty when Xvfb is missing or
// does not start; the benchmark then says so and runs without it.
class Xvfb {
public:
    Xvfb();
    ~Xvfb();
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    QString display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

} // namespace bench
