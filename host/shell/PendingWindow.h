#pragma once

#include <QWidget>

namespace ardovan {

// Stands where a window of a later version of the host will open, and says which.
class PendingWindow : public QWidget {
    Q_OBJECT
public:
    PendingWindow(const QString& caption, const QString& what, QWidget* parent = nullptr);
    QString what() const { return m_what; }

private:
    QString m_what;
};

} // namespace ardovan
