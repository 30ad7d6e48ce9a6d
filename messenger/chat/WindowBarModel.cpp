/*
 * Builds the window bar from the private and channel window tables: each window becomes a row, in
 * the notice group when it has unread text and in the window group otherwise, stacked RowHeight
 * apart. build derives panel heights and tops from the two group totals; parkedTop and slideTops
 * place and move the bar; parseTag turns a row's tag back into a table slot.
 */
#include "messenger/chat/WindowBarModel.h"

#include "messenger/core/modChanWinManager.h"
#include "messenger/core/modWinManager.h"

namespace telvora {

namespace {

// Places the row below the rows already in `rows` and counts its height into `total`.
void append(std::vector<WindowBarRow>& rows, WindowBarRow row, int firstTop, int& total) {
    // Only the first row of a group uses firstTop; each later one sits RowHeight below the row
    // before.
    row.top = rows.empty() ? firstTop : rows.back().top + WindowBarModel::RowHeight;
    rows.push_back(std::move(row));
    total += WindowBarModel::RowHeight;
}

WindowBarRow row(const QString& name, bool changed, const QString& lastRcv, int image,
                 const QString& tag, bool toolTipIsWholeCaption) {
    WindowBarRow r;
    r.image = image;
    // Grey copies follow the three row icons, so image 1 has grey image 4.
    r.inactiveImage = image + WindowBarModel::GreyOffset;
    r.tag = tag;
    if (!changed) {
        r.caption = name;
        return r;
    }
    r.caption = name + QStringLiteral(" : ") + lastRcv;
    r.hasToolTip = true;
    r.toolTip = toolTipIsWholeCaption ? r.caption : lastRcv;
    return r;
}

} // namespace

WindowBarLayout WindowBarModel::build(const modWinManager& pm, const modChanWinManager& chan,
                                      int twipsPerPixelY) {
    WindowBarLayout l;
    // The window total starts at the first row's offset and the notice total at 0, matching the
    // firstTop each group gets.
    int wTotal = FirstRowTop;
    int nTotal = 0;
    for (int i = 0; i < pm.PMWindowCount(); ++i) {
        const PMWindow* w = pm.PMWindows(i);
        const bool changed = w->Changed();
        // Two private windows with slot 1 changed: slot 0 goes to wins at 80 (wTotal 335), slot 1
        // to notices at 0 (nTotal 255).
        append(changed ? l.notices : l.wins,
               row(w->Nickname(), changed, w->LastRCV(), ImagePrivate, QString::number(i), false),
               changed ? 0 : FirstRowTop, changed ? nTotal : wTotal);
    }
    for (int i = 0; i < chan.ChanWindowCount(); ++i) {
        const ChanWindow* w = chan.ChanWindows(i);
        const bool changed = w->Changed();
        append(changed ? l.notices : l.wins,
               row(w->ChannelName(), changed, w->LastRCV(), ImageChannel,
                   QStringLiteral("C") + QString::number(i), true),
               changed ? 0 : FirstRowTop, changed ? nTotal : wTotal);
    }
    l.picture1Height = wTotal;
    l.label1Top = Picture1Top + wTotal;
    l.picture2Top = l.label1Top + NoticeHeaderHeight;
    l.noticeVisible = nTotal != 0;
    l.picture2Height = nTotal;
    // With those totals, label1Top is 605, picture2Top 860 and the height 860 + 255 plus one
    // pixel's twips.
    l.height = l.noticeVisible ? l.picture2Top + nTotal + twipsPerPixelY
                               : Picture1Top + wTotal + twipsPerPixelY;
    return l;
}

int WindowBarModel::parkedTop(const WindowBarLayout& layout) {
    if (!layout.noticeVisible)
        return -layout.height;
    return -layout.height + layout.picture2Height + NoticeHeaderHeight;
}

std::vector<int> WindowBarModel::slideTops(int height) {
    std::vector<int> tops;
    int top = -height;
    tops.push_back(top);
    // Each step adds SlideStep and the last is clamped to 0: a height of 300 gives -300, -180,
    // -60, 0; a height of 0 or less gives only the first top.
    while (top < 0) {
        top = nextSlideTop(top);
        tops.push_back(top);
    }
    return tops;
}

bool WindowBarModel::pointerOnTopEdge(QPoint pointer, int screenWidth, double twipsPerPixelX) {
    return pointer.y() < EdgePixels && pointer.x() > (screenWidth - Width) / twipsPerPixelX;
}

std::optional<WindowBarTarget> WindowBarModel::parseTag(const QString& tag) {
    WindowBarTarget target;
    QStringView digits(tag);
    if (digits.startsWith(QLatin1Char('C'))) {
        target.channel = true;
        digits = digits.mid(1);
    }
    // One or two characters must follow the optional "C"; three or none give nothing.
    if (digits.isEmpty() || digits.size() > 2)
        return std::nullopt;
    // Only 0-9 passes, so toInt never sees a sign or other character.
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    target.slot = digits.toInt();
    return target;
}

} // namespace telvora
