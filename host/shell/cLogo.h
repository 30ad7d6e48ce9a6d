#pragma once

#include <functional>

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ardovan {

// Paints the tray menu's side strip: a colour gradient from the bottom up, an image near the
// bottom and the caption written upward.
class cLogo {
public:
    using ImageList = std::function<QIcon(int index)>;

    cLogo();

    ImageList hImageList;
    int IconIndex = 0;
    QString Caption;
    QPixmap* DrawingObject = nullptr;

    // Colours as &H00BBGGRR numbers; setting one to a new value redraws.
    quint32 StartColor() const { return m_start; }
    void setStartColor(quint32 colour);
    quint32 EndColor() const { return m_end; }
    void setEndColor(quint32 colour);

    void Draw();

    static QColor fromOle(quint32 colour);

private:
    quint32 m_start = 0;
    quint32 m_end;
};

} // namespace ardovan
