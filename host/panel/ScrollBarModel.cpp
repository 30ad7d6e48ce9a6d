/*
 * Lays out the bar's buttons left to right in a strip measured in twips, and tracks the selection,
 * blinking markers and arrow scrolling without any widget. m_items can hold more entries than
 * m_count; only the first m_count are live, and add reuses slots left by reset. m_stripLeft places
 * the strip inside the control, and m_stripWidth grows to cover the last button once the buttons
 * overflow the control. The scroll speed grows on each tick and falls back to StartSpeed only on
 * release.
 */
#include "host/panel/ScrollBarModel.h"

#include <algorithm>

namespace ardovan {

void ScrollBarModel::setControlWidth(int twips) {
    m_controlWidth = twips;
    const int lastRight = m_count > 0 ? m_items[m_count - 1].left + ButtonSize : 0;
    // The strip widens to fill the control only while the last button fits; it never shrinks below
    // the buttons' extent. At 6000 twips the strip is 6000 − 510 = 5490.
    if (lastRight <= m_controlWidth - StripReserve)
        m_stripWidth = m_controlWidth - StripReserve;
}

void ScrollBarModel::reset() {
    // Element 0 stays, hidden; the rest go.
    if (m_items.size() > 1)
        m_items.resize(1);
    if (!m_items.isEmpty()) {
        m_items[0].visible = false;
        m_items[0].blinking = false;
        m_items[0].markerVisible = false;
    }
    m_selected = -1;
    m_count = 0;
}

int ScrollBarModel::add(const QPixmap& picture, const QString& toolTip, const QString& key) {
    const int index = m_count;
    Item item;
    // The buttons start at 120, then 120 + 480 + 120 = 720, then 1320, and so on.
    item.left = index == 0 ? FirstButtonLeft : m_items[index - 1].left + ButtonSize + ButtonGap;
    item.picture = picture;
    item.toolTip = toolTip;
    item.key = key;
    if (index < m_items.size())
        m_items[index] = item;
    else
        m_items.append(item);

    const int right = item.left + ButtonSize;
    // Once a button passes the control's free width, the strip becomes its right edge plus one
    // gap, e.g. 5520 + 120 = 5640.
    if (right > m_controlWidth - StripReserve)
        m_stripWidth = right + ButtonGap;
    else
        m_stripWidth = m_controlWidth - StripReserve;
    ++m_count;
    return index;
}

ScrollBarModel::Click ScrollBarModel::selectItem(int index) {
    if (index < 0 || index >= m_count)
        return {};
    m_selected = index;
    m_items[index].markerVisible = false;
    m_items[index].blinking = false;
    return Click{m_items[index].key, index, m_items[index].toolTip};
}

void ScrollBarModel::notify(int item) {
    if (item < 0 || item >= m_count)
        return;
    m_items[item].markerVisible = true;
    m_items[item].blinking = true;
}

void ScrollBarModel::unNotify(int item) {
    if (item < 0 || item >= m_count)
        return;
    m_items[item].markerVisible = false;
    m_items[item].blinking = false;
}

bool ScrollBarModel::anyBlinking() const {
    return std::any_of(m_items.begin(), m_items.begin() + m_count,
                       [](const Item& i) { return i.blinking; });
}

bool ScrollBarModel::blinkTick() {
    bool any = false;
    for (int i = 0; i < m_count; ++i) {
        if (m_items[i].blinking) {
            m_items[i].markerVisible = !m_items[i].markerVisible;
            any = true;
        }
    }
    return any;
}

void ScrollBarModel::press(int direction) {
    m_direction = direction;
}

void ScrollBarModel::release() {
    m_direction = 0;
    m_speed = StartSpeed;
}

bool ScrollBarModel::scrollTick() {
    bool goOn = true;
    if (m_direction > 0) {
        // A positive direction moves the strip right until its left edge reaches ArrowWidth, then
        // clamps it there and reports the end.
        if (m_stripLeft < ArrowWidth) {
            m_stripLeft = std::min(m_stripLeft + m_speed, ArrowWidth);
        } else {
            m_stripLeft = ArrowWidth;
            goOn = false;
        }
    } else if (m_direction < 0) {
        // A negative direction moves the strip left while its right end lies past the right arrow.
        // The tick after that condition fails reports the end.
        if (m_stripLeft + m_stripWidth > m_controlWidth - ArrowWidth)
            m_stripLeft -= m_speed;
        else
            goOn = false;
    } else {
        goOn = false;
    }
    // The speed rises by 10 per tick whatever the direction: 60, 70, … up to 480, after 42 ticks.
    if (m_speed < TopSpeed)
        m_speed += SpeedStep;
    return goOn;
}

int ScrollBarModel::buttonAt(int stripX, int y) const {
    // (615 − 480) / 2 = 67, so only y in [67, 547) can hit a button.
    const int top = (Height - ButtonSize) / 2;
    if (y < top || y >= top + ButtonSize)
        return -1;
    for (int i = 0; i < m_count; ++i)
        if (m_items[i].visible && stripX >= m_items[i].left &&
            stripX < m_items[i].left + ButtonSize)
            return i;
    return -1;
}

} // namespace ardovan
