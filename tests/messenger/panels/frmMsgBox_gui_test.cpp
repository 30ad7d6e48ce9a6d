// The queued message box on screen: one window steps through a burst of messages, each with
// its own title and picture, and unloads itself after the last one.
#include "messenger/panels/frmMsgBox.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "messenger/core/MessengerContext.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"
#include "tests/support/Wait.h"

using telvora::frmMsgBox;
using testsupport::waitUntil;

namespace {

// The window is made lazily and tracked by a QPointer, which turns null once the window deletes
// itself.
class MsgBox : public ::testing::Test {
protected:
    // Timers run at a hundredth of their interval.
    MsgBox() { ctx.setTimerScale(0.01); }

    // A window is made only when none is alive, so several Display calls in one test reach the
    // same window.
    frmMsgBox* box() {
        if (!m_box)
            m_box = new frmMsgBox(ctx);
        return m_box;
    }
    bool unloaded() {
        // Delivers pending deferred deletions first, so a window that called deleteLater is gone
        // before the wait starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return waitUntil([&] { return m_box.isNull(); });
    }
    // Clicks the "OK" label as the member would.
    void clickOk() {
        // Finds the OK label by its object name.
        QTest::mouseClick(m_box->findChild<QLabel*>(QStringLiteral("Label2")), Qt::LeftButton);
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::MessengerContext ctx;
    QPointer<frmMsgBox> m_box;
};

} // namespace

TEST_F(MsgBox, ABurstIsSteppedThroughInOneWindowAndOkAfterTheLastUnloadsIt) {
    // The first message is shown at once; the next two wait in MsgQueue, which is why its size is
    // 2.
    box()->Display("first", "Title one", 2);
    box()->Display("second", "Title two", 4);
    box()->Display("third", "Title three", 1);
    EXPECT_TRUE(m_box->isVisible());
    EXPECT_TRUE(m_box->Showing());
    EXPECT_EQ(m_box->text(), "first");
    EXPECT_EQ(m_box->windowTitle(), "Title one");
    EXPECT_EQ(m_box->iconShown(), 2);
    EXPECT_TRUE(m_box->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(m_box->MsgQueue().size(), 2);

    clickOk();
    EXPECT_EQ(m_box->text(), "second");
    EXPECT_EQ(m_box->windowTitle(), "Title two");
    EXPECT_EQ(m_box->iconShown(), 4);
    // The picture steps on just as the OK label does.
    m_box->Picture1_Click();
    EXPECT_EQ(m_box->text(), "third");
    EXPECT_EQ(m_box->windowTitle(), "Title three");

    m_box->Picture1_Click();
    // After the last message Showing turns false and the window unloads itself.
    EXPECT_FALSE(m_box->Showing());
    EXPECT_TRUE(unloaded());
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(MsgBox, AMessageQueuedWhileTheLastIsShownFollowsInsteadOfTheWindowClosing) {
    box()->Display("only", "One", 2);
    // Queued while "only" is on screen, so the click below shows it rather than closing the
    // window.
    box()->Display("late", "Two", 4);
    EXPECT_EQ(m_box->text(), "only");
    m_box->Picture1_Click();
    ASSERT_FALSE(m_box.isNull());
    EXPECT_EQ(m_box->text(), "late");
    EXPECT_TRUE(m_box->isVisible());
}

TEST_F(MsgBox, TextsWithTheOldRecordSeparatorsComeThroughWhole) {
    // A server's text may hold "|" or ":.:"; neither shifts the fields of the next message.
    box()->Display("a|b:.:c", "t|1:.:x", 2);
    box()->Display("next", "Two", 4);
    EXPECT_EQ(m_box->text(), "a|b:.:c");
    EXPECT_EQ(m_box->windowTitle(), "t|1:.:x");
    m_box->Picture1_Click();
    EXPECT_EQ(m_box->text(), "next");
    EXPECT_EQ(m_box->iconShown(), 4);
}

TEST_F(MsgBox, TheCloseBoxStepsOnLikeOk) {
    // Two messages, so the first close shows "two" and the second unloads the window.
    box()->Display("one", "A", 2);
    box()->Display("two", "B", 2);
    m_box->close();
    ASSERT_FALSE(m_box.isNull());
    EXPECT_EQ(m_box->text(), "two");
    m_box->close();
    EXPECT_TRUE(unloaded());
}

TEST_F(MsgBox, TheRetryTimerStopsOnceTheWindowIsShown) {
    box()->Display("one", "A", 2);
    // The retry timer is polled until it stops, and the window is then visible.
    EXPECT_TRUE(waitUntil([&] { return !m_box->Timer1().isActive(); }));
    EXPECT_TRUE(m_box->isVisible());
}
