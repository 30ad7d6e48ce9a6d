#pragma once

#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "messenger/chat/HButtonBand.h"

class QFrame;
class QLabel;

namespace telvora {

// One clickable row of the window bar: an icon, a caption and a highlight band that slides in
// from the right while the pointer rests on the caption and slides back out on HOut. Only the
// caption takes the pointer; the icon area left of it does nothing.
class HButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QPixmap Image READ Image WRITE setImage)
    Q_PROPERTY(QPixmap InactiveImage READ InactiveImage WRITE setInactiveImage)
    Q_PROPERTY(QString Tag READ Tag WRITE setTag)

public:
    static QString defaultCaption();

    explicit HButton(QWidget* parent = nullptr);

    QString Caption() const;
    // Shown as plain text: captions carry what peers sent.
    void setCaption(const QString& caption);
    QPixmap Image() const { return m_image; }
    void setImage(const QPixmap& image);
    QPixmap InactiveImage() const { return m_inactiveImage; }
    void setInactiveImage(const QPixmap& image);
    QString Tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    // A tooltip that is always shown as plain text.
    void setToolTipText(const QString& text);

    // Ends the hover look; the next pointer movement over the caption raises HOver again.
    void HOut();

    const HButtonBand& band() const { return m_band; }

signals:
    void HOver();
    void Click();
    void DblClick();
    // Button and Shift as the caption's mouse event gives them, x and y in twips in the
    // caption's coordinates.
    void MouseUp(qint16 Button, qint16 Shift, float x, float y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void Timer1_Timer();
    void Timer2_Timer();
    void applyBand();
    void setCaptionColor(const QColor& color);

    HButtonBand m_band;
    QPixmap m_image;
    QPixmap m_inactiveImage;
    QString m_tag;
    QLabel* m_imgInactive;
    QLabel* m_imgActive;
    QLabel* m_label1; // the band
    QFrame* m_shape1; // the hover frame
    QLabel* m_label2; // the caption
    QTimer m_timer1;
    QTimer m_timer2;
};

} // namespace telvora
