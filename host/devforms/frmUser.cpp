/*
 * Builds the user validation window and checks whether an account name exists in this computer's
 * user database. ValidateUser looks the name up with getpwnam_r and, on success, gives the host
 * name as the account's domain. Command1_Click runs it on the text box and shows the verdict and
 * the domain in the two labels.
 */
#include "host/devforms/frmUser.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ardovan {

namespace {

QLabel* plain(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

frmUser::frmUser(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("user validation"));
    m_text1 = new QLineEdit(this);
    m_command1 = new QPushButton(QStringLiteral("Command1"), this);
    m_label1 = plain(QStringLiteral("Label1"), this);
    m_label2 = plain(QStringLiteral("Label2"), this);
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_text1, 0, 0);
    layout->addWidget(m_command1, 0, 1);
    layout->addWidget(m_label1, 1, 0, 1, 2);
    layout->addWidget(m_label2, 2, 0, 1, 2);
    connect(m_command1, &QPushButton::clicked, this, &frmUser::Command1_Click);
}

bool frmUser::ValidateUser(const QString& account, QString* domain, const QString& system) {
    // Cleared first, so the domain is empty on every false result.
    if (domain)
        domain->clear();
    // Only this computer can be asked, and an empty name is never looked up.
    if (!system.isEmpty() || account.isEmpty())
        return false;
    const QByteArray name = account.toLocal8Bit();
    // An embedded NUL would cut the C string short and look up a different name.
    if (name.contains('\0'))
        return false;
    // First ask the size the lookup needs, then look up with a buffer of that size (growing it
    // while the system says it is too small).
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no limit to report; the lookup then starts with 1024 bytes.
    if (size <= 0)
        size = 1024;
    std::vector<char> buffer(size_t(size), '\0');
    passwd entry{};
    passwd* found = nullptr;
    int rc = 0;
    // ERANGE doubles the buffer (1024, 2048, ...) until it reaches 1 MiB; any other error, or no
    // matching entry, returns false.
    while ((rc = ::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found)) ==
               ERANGE &&
           buffer.size() < 1024 * 1024)
        buffer.resize(buffer.size() * 2);
    if (rc != 0 || !found)
        return false;
    if (domain) {
        char host[HOST_NAME_MAX + 1] = {};
        // The zeroed buffer is passed one byte short, so the name stays NUL-terminated even when
        // cut off; if the call fails the domain stays empty.
        if (::gethostname(host, sizeof(host) - 1) == 0)
            *domain = QString::fromLocal8Bit(host);
    }
    return true;
}

void frmUser::Command1_Click() {
    m_label1->setText(QStringLiteral("working ..."));
    // Painted at once because the lookup runs on the GUI thread and blocks the event loop until it
    // returns.
    m_label1->repaint();
    QString domain;
    const bool found = ValidateUser(m_text1->text(), &domain);
    m_label1->setText(found ? QStringLiteral("User has been validated.")
                            : QStringLiteral("User not found."));
    m_label2->setText(domain);
}

} // namespace ardovan
