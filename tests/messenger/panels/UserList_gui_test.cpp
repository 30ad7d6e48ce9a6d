// The user list control on screen: rows as the list view shows them, the mouse events by row
// key, and failures of a row operation reported by the method's name.
#include "messenger/panels/UserList.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTreeView>

#include "messenger/core/MessengerContext.h"
#include "messenger/core/SlicedWork.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"

using telvora::UserList;

namespace {

struct List {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    UserList list{ctx};
    QStringList events;

    List() {
        list.resize(150, 200);
        list.show();
        telvora::UserListControl::Events e;
        e.DblClick = [this](const QString& nick) { events << QStringLiteral("dbl ") + nick; };
        e.MouseUp = [this](const QString& nick, Qt::MouseButton button, double x, double y) {
            events << QStringLiteral("up %1 %2 %3,%4")
                          .arg(nick)
                          .arg(int(button))
                          .arg(qRound(x))
                          .arg(qRound(y));
        };
        e.Click = [this](const QString& nick) { events << QStringLiteral("click ") + nick; };
        list.setEvents(std::move(e));
    }
    QTreeView* view() { return list.ListView1(); }
    int rowCount() { return view()->model()->rowCount(); }
    QModelIndex row(int i) { return view()->model()->index(i, 0); }
    QIcon icon(int i) { return row(i).data(Qt::DecorationRole).value<QIcon>(); }
    QPoint rowCentre(int i) { return view()->visualRect(row(i)).center(); }
    QStringList texts() {
        QStringList out;
        for (int i = 0; i < rowCount(); ++i)
            out << row(i).data().toString();
        return out;
    }
};

} // namespace

TEST(UserList, ShowsRowsAsTheRulesKeepThem) {
    List t;
    t.ctx.nickDecode().setPerflixList({QStringLiteral("AWAY|Away|5")});
    t.list.ListNames({QStringLiteral("@op"), QStringLiteral("<b>bob</b>[away]")},
                     QStringLiteral("#a"));
    t.list.Add(QStringLiteral("eve"), QStringLiteral("#b"));
    t.list.Rename(QStringLiteral("eve"), QStringLiteral("evelyn"));
    t.list.Part(QStringLiteral("op"), QStringLiteral("#A"));
    // Peer text is shown as it is, never as markup.
    EXPECT_EQ(t.texts(), (QStringList{"<b>bob</b> (Away)", "Evelyn (Online)"}));
    EXPECT_EQ(t.icon(0).pixmap(16, 16).toImage(), UserList::stateIcon(5).toImage());
    EXPECT_TRUE(t.view()->isHeaderHidden());
    // The list view sits one pixel in from every side.
    EXPECT_EQ(t.view()->geometry(), QRect(1, 1, 148, 198));
    EXPECT_TRUE(t.list.MatchRename(QStringLiteral("EVELYN[x]"), QStringLiteral("eve")));
    t.list.Clear();
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_TRUE(t.prompts.asked().empty());
}

TEST(UserList, MouseEventsReportTheSelectedRowByItsKey) {
    List t;
    t.list.ListNames({QStringLiteral("+bob"), QStringLiteral("Eve[Away]")}, QStringLiteral("#a"));
    // Nothing selected yet: a right-click on the empty part raises nothing.
    const QPoint empty(20, 190);
    QTest::mouseClick(t.view()->viewport(), Qt::RightButton, {}, empty);
    QTest::mouseDClick(t.view()->viewport(), Qt::LeftButton, {}, empty);
    EXPECT_TRUE(t.events.isEmpty());
    EXPECT_TRUE(t.list.SelectedNick().isEmpty());

    QTest::mouseClick(t.view()->viewport(), Qt::LeftButton, {}, t.rowCentre(1));
    EXPECT_EQ(t.list.SelectedNick(), QStringLiteral("Eve[Away]"));
    ASSERT_EQ(t.events.size(), 2);
    EXPECT_TRUE(t.events[0].startsWith(QLatin1String("up Eve[Away] 1 ")))
        << t.events[0].toStdString();
    EXPECT_EQ(t.events[1], QStringLiteral("click Eve[Away]"));
    // In twips from the control's corner: the list's own point plus its one-pixel offset.
    const QPoint at = t.rowCentre(1) + t.view()->viewport()->mapTo(&t.list, QPoint(0, 0));
    EXPECT_EQ(t.events[0],
              QStringLiteral("up Eve[Away] 1 %1,%2").arg(at.x() * 15).arg(at.y() * 15));

    // The right button selects the row under it and reports it.
    t.events.clear();
    QTest::mouseClick(t.view()->viewport(), Qt::RightButton, {}, t.rowCentre(0));
    EXPECT_TRUE(t.events.value(0).startsWith(QLatin1String("up bob 2 ")))
        << t.events.join('|').toStdString();
    t.events.clear();
    QTest::mouseDClick(t.view()->viewport(), Qt::LeftButton, {}, t.rowCentre(0));
    EXPECT_TRUE(t.events.contains(QStringLiteral("dbl bob"))) << t.events.join('|').toStdString();
}

// A NAMES reply of thousands goes into the list in slices between turns of the event loop; a
// call that comes meanwhile first finishes what is left, so the order of the changes holds.
TEST(UserList, AHugeNamesListGoesInSlicesAndKeepsItsOrder) {
    List t;
    QStringList names;
    for (int i = 0; i < 5000; ++i)
        names << QStringLiteral("user%1").arg(i);
    const quint64 before = t.ctx.slicedWork().slicesRun();
    t.list.ListNames(names, QStringLiteral("#big"));
    EXPECT_LT(t.rowCount(), 5000);
    QTest::qWait(0);
    EXPECT_GT(t.ctx.slicedWork().slicesRun(), before);
    // A part of a name not yet added comes after it was added.
    t.list.Part(QStringLiteral("USER4999"), QStringLiteral("#big"));
    EXPECT_FALSE(t.ctx.slicedWork().busy());
    ASSERT_EQ(t.rowCount(), 4999);
    EXPECT_EQ(t.texts().first(), QStringLiteral("User0 (Online)"));
    EXPECT_EQ(t.texts().last(), QStringLiteral("User4998 (Online)"));
    // Every row shares its state's one picture.
    EXPECT_EQ(t.icon(0).cacheKey(), t.icon(4998).cacheKey());
    // Clearing drops what is still waiting.
    t.list.ListNames(names, QStringLiteral("#big"));
    t.list.Clear();
    QTest::qWait(0);
    EXPECT_EQ(t.rowCount(), 0);
}
