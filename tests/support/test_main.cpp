// Entry point of every test program: a QApplication on the offscreen platform, a temporary
// home for the whole process, and prompts that never block.
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    testsupport::TestHome home;
    QApplication app(argc, argv);
    testsupport::PromptRecorder prompts;
    return RUN_ALL_TESTS();
}
