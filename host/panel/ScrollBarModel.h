#pragma once

#include <QPixmap>
#include <QString>
#include <QVector>

namespace ardovan {

// The components panel's button bar without its widget: buttons, selection, blinking markers
// and the arrow scroll, all in twips as the bar is laid out.
class ScrollBarModel {
public:
    static constexpr int Height = 615;
    static constexpr int ArrowWidth = 255;
    static constexpr int ButtonSize = 480;
    static constexpr int FrameSize = 495;
    static constexpr int ButtonGap = 120;
    static constexpr int FirstButtonLeft = 120;
    static constexpr int StripReserve = 510; // both arrow parts
    static constexpr int StartSpeed = 60;
    static constexpr int TopSpeed = 480;
    static constexpr int SpeedStep = 10;

    struct Item {
        QPixmap picture;
        QString toolTip;
        QString key;
        int left = 0; // in the strip
        bool visible = true;
        bool blinking = false; // the marker's tag "1"
        bool markerVisible = false;
    };
    struct Click {
        QString key;
        int index = -1;
        QString caption;
    };

    // Width of the whole control; the strip is laid out against it.
    void setControlWidth(int twips);
    int controlWidth() const { return m_controlWidth; }

    void reset();
    int add(const QPixmap& picture, const QString& toolTip, const QString& key = {});
    // Selects a button: its frame shows, its marker stops; what ItemClick reports.
    Click selectItem(int index);
    void notify(int item);
    void unNotify(int item);
    // One blink tick: toggles every blinking marker; false when none blinks (timer off).
    bool blinkTick();
    bool anyBlinking() const;

    // Arrow scroll: +1 left arrow held, -1 right arrow held, 0 released.
    void press(int direction);
    void release();
    // One scroll tick; false when the strip reached its end (timer off).
    bool scrollTick();
    int scrollDirection() const { return m_direction; }
    int scrollSpeed() const { return m_speed; }

    int itemCount() const { return m_count; }
    int selected() const { return m_selected; }
    const Item& item(int index) const { return m_items[index]; }
    int stripLeft() const { return m_stripLeft; }
    int stripWidth() const { return m_stripWidth; }
    // The button under a point of the strip (twips from the strip's left), or -1.
    int buttonAt(int stripX, int y) const;

private:
    QVector<Item> m_items;
    int m_count = 0;
    int m_selected = -1;
    int m_controlWidth = 6000;
    int m_stripLeft = ArrowWidth;
    int m_stripWidth = 6000 - StripReserve;
    int m_direction = 0;
    int m_speed = StartSpeed;
};

} // namespace ardovan
