#include "platform/ui/Prompts.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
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
    for (const Case& c : {Case{PromptButtons::YesNo, PromptAnswer::No},
                          Case{PromptButtons::AbortRetryIgnore, PromptAnswer::Abort},
                          Case{PromptButtons::OkCancel, PromptAnswer::Cancel}}) {
        QPointer<QWidget> parent = new QWidget;
        parent->show();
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
