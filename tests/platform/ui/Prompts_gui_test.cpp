/*
 * Drives the real message boxes behind Prompts: with the handler set to empty, Prompts::message
 * and Prompts::ask open a modal QMessageBox and block until it closes. Each case queues a
 * zero-delay timer before the call; the timer fires inside the box's own event loop, finds the box
 * as the active modal widget, and then deletes its parent or presses a key on it. The answer the
 * call returns is then checked.
 */
#include "platform/ui/Prompts.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace platform::ui;

TEST(Prompts, ABoxWhoseParentGoesWhileItIsOpenGivesTheSafeAnswer) {
    testsupport::PromptRecorder restoreAfterwards;
    Prompts::setHandler({}); // the real boxes
    struct Case {
        PromptButtons buttons;
        PromptAnswer answer;
    };
    // In each button set, the answer expected once the parent is gone is the one that declines or
    // aborts: No, Abort and Cancel.
    for (const Case& c : {Case{PromptButtons::YesNo, PromptAnswer::No},
                          Case{PromptButtons::AbortRetryIgnore, PromptAnswer::Abort},
                          Case{PromptButtons::OkCancel, PromptAnswer::Cancel}}) {
        // A QPointer, so that the deletion done by the timer shows as isNull afterwards instead of
        // leaving a dangling pointer.
        QPointer<QWidget> parent = new QWidget;
        parent->show();
        // Posted before the box exists, it runs only once message() has entered the box's modal
        // loop; the ASSERT inside leaves only the lambda, not the test.
        QTimer::singleShot(0, [&parent] {
            ASSERT_NE(QApplication::activeModalWidget(), nullptr);
            delete parent.data();
        });
        EXPECT_EQ(Prompts::message(QStringLiteral("Remove?"), QStringLiteral("Remove"),
                                   PromptIcon::Question, c.buttons, parent),
                  c.answer);
        EXPECT_TRUE(parent.isNull());
    }
}

TEST(Prompts, EnterPressesTheFirstButtonOrTheNamedDefaultAndEscapeTheSafeOne) {
    testsupport::PromptRecorder restoreAfterwards;
    Prompts::setHandler({}); // the real boxes
    struct Case {
        const char* what;
        PromptButtons buttons;
        std::optional<PromptAnswer> defaultAnswer;
        Qt::Key key;
        PromptAnswer answer;
    } cases[] = {
        // The error box: Enter must leave the failing procedure, never run it again.
        {"Enter on Abort/Retry/Ignore",
         PromptButtons::AbortRetryIgnore,
         {},
         Qt::Key_Return,
         PromptAnswer::Abort},
        {"keypad Enter on Abort/Retry/Ignore",
         PromptButtons::AbortRetryIgnore,
         {},
         Qt::Key_Enter,
         PromptAnswer::Abort},
        {"Escape on Abort/Retry/Ignore",
         PromptButtons::AbortRetryIgnore,
         {},
         Qt::Key_Escape,
         PromptAnswer::Abort},
        // The other sets keep their first button on Enter.
        {"Enter on Yes/No", PromptButtons::YesNo, {}, Qt::Key_Return, PromptAnswer::Yes},
        {"Enter on Retry/Cancel",
         PromptButtons::RetryCancel,
         {},
         Qt::Key_Return,
         PromptAnswer::Retry},
        {"Enter on Ok/Cancel", PromptButtons::OkCancel, {}, Qt::Key_Return, PromptAnswer::Ok},
        // A caller that names the default keeps it.
        {"Enter on Yes/No with No named", PromptButtons::YesNo, PromptAnswer::No, Qt::Key_Return,
         PromptAnswer::No},
    };
    // ask() blocks until the box is closed, so each box is gone before the next case starts, and
    // the lambda's references to c and closedByKey stay valid while it runs.
    for (const Case& c : cases) {
        PromptRequest request;
        request.icon = PromptIcon::Critical;
        request.buttons = c.buttons;
        request.title = QStringLiteral("Critical error");
        request.text = QStringLiteral("What to you want to do?");
        request.defaultAnswer = c.defaultAnswer;
        bool closedByKey = false;
        // The key goes where a member's would: to the box's focused button, else the box.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << c.what;
            QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, c.key);
            // Read right after the key: a box that is already hidden was closed by the key alone.
            closedByKey = !box->isVisible();
            // A key that ends nothing fails the case rather than leaving the box open.
            if (!closedByKey)
                box->reject();
        });
        const PromptAnswer answer = Prompts::ask(request).answer;
        EXPECT_TRUE(closedByKey) << c.what;
        EXPECT_EQ(answer, c.answer) << c.what;
    }
}
