#pragma once

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace platform::ui {

// What one popup message shows. Text and caption are always shown as plain text.
struct ToastSpec {
    QString text;
    QString caption;
    QPixmap icon;
    QPixmap background;
    QString key;
    bool clickable = false;
    bool sticky = false;   // stays until clicked
    int durationMs = 5000; // how long a popup that is not sticky stays
};

// One popup: a small frameless window on top of the others that does not take the focus.
class ToastPopup : public QWidget {
    Q_OBJECT
public:
    explicit ToastPopup(const ToastSpec& spec, QWidget* parent = nullptr);
    const ToastSpec& spec() const { return m_spec; }
    QString shownText() const;
    QString shownCaption() const;

Q_SIGNALS:
    void clicked(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ToastSpec m_spec;
    QLabel* m_caption;
    QLabel* m_text;
};

// The popups on screen, stacked upward from the bottom right corner of the usable part of the
// screen (DesktopArea: beside the notification area, never over it), in more columns when one
// is full.
class ToastManager : public QObject {
    Q_OBJECT
public:
    explicit ToastManager(QObject* parent = nullptr);
    ~ToastManager() override;

    ToastPopup* show(const ToastSpec& spec);
    QList<ToastPopup*> popups() const;
    void closeAll();

    // The top-left corners of popups of these sizes stacked in `area`, the first at its bottom
    // right corner, each next one above, a new column to the left when one is full.
    static QList<QPoint> stackedCorners(const QRect& area, const QList<QSize>& sizes);

Q_SIGNALS:
    void clicked(const QString& key);

private:
    void restack();
    QList<QSize> popupSizes() const;

    QList<QPointer<ToastPopup>> m_popups;
};

} // namespace platform::ui
