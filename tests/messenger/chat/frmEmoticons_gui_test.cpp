// The emoticon picker's own window: what it shows for tables of one page and of more, and where
// it opens.
#include "messenger/chat/frmEmoticons.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/modEmotions.h"
#include "platform/ui/RichTextBox.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using telvora::frmEmoticons;
using telvora::MessengerContext;

namespace {

struct Picker {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    MessengerContext ctx;
    QObject host;
    QPointer<frmEmoticons> picker;

    explicit Picker(int count) {
        ctx.ensureFolders();
        QFile file(ctx.path(QStringLiteral("System/emoticons.dat")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < count; ++i)
            file.write(QStringLiteral("(e%1):=:{\\b %1}\r\n").arg(i).toUtf8());
        file.close();
        if (count > 0)
            ctx.emotions().LoadEmotions(file.fileName());
    }
    ~Picker() { delete picker.data(); }
    frmEmoticons* open(const QPoint& at) {
        picker = frmEmoticons::Display(ctx, &host, at.x() * 15.0, at.y() * 15.0);
        return picker;
    }
    int shownCells() const {
        int n = 0;
        for (int k = 0; k < 25; ++k)
            n += picker->Ico(k)->isVisibleTo(picker) ? 1 : 0;
        return n;
    }
};

} // namespace

TEST(frmEmoticons, OnePageShowsOnlyTheRowsItUsesAndNoScrollBar) {
    const struct {
        int count;
        int cells;     // cells shown
        bool scrolls;  // scroll bar shown (and enabled)
    } cases[] = {
        {0, 5, false},   // one row of empty cells: a click still hands an empty code
        {10, 10, false}, // two full rows
        {12, 15, false}, // the third row partly used
        {30, 25, true},  // two pages: the whole grid and its scroll bar
    };
    QSize fullGrid;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        Picker p(c.count);
        frmEmoticons* w = p.open(QPoint(100, 100));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(p.shownCells(), c.cells);
        EXPECT_EQ(w->VScroll1()->isVisibleTo(w), c.scrolls);
        EXPECT_EQ(w->VScroll1()->isEnabled(), c.scrolls);
        if (c.scrolls) {
            fullGrid = w->size();
            continue;
        }
        // One page: the window ends with its last shown cell.
        QRect used;
        for (int k = 0; k < 25; ++k)
            if (w->Ico(k)->isVisibleTo(w))
                used |= w->Ico(k)->geometry();
        EXPECT_EQ(w->width(), used.right() + 1);
        EXPECT_EQ(w->height(), used.bottom() + 1);
    }
    EXPECT_EQ(fullGrid, QSize(144, 121)); // 2160 x 1815 twips
}

TEST(frmEmoticons, OpensBesideTheButtonButWholeOnTheScreen) {
    Picker p(30);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    frmEmoticons* w = p.open(QPoint(100, 100));
    EXPECT_EQ(w->pos(), QPoint(100, 100));
    delete w;
    // A chat window at the bottom right corner of the screen: the picker would leave it.
    w = p.open(area.bottomRight() - QPoint(10, 10));
    EXPECT_TRUE(area.contains(w->geometry()));
    EXPECT_EQ(w->geometry().bottomRight(), area.bottomRight());
}

// Not a check: with ARDOVAN_SCREENSHOT_DIR set (and a real display) it saves a picture of the
// picker with the emoticons delivered with the messenger.
TEST(frmEmoticons, Screenshot) {
    const QString dir = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    Picker p(0);
    p.ctx.emotions().LoadEmotions(telvora::modEmotions::deliveredPath());
    frmEmoticons* w = p.open(QPoint(100, 100));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::qWait(200);
    EXPECT_TRUE(w->grab().save(dir + QStringLiteral("/emoticon-picker.png")));
}
