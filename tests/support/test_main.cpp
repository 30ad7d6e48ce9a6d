// Entry point of every test program: a QApplication on the offscreen platform, a temporary
// home for the whole process and a fresh one for each test, and prompts that never block.
#include "tests/support/PromptRecorder.h"
#include "tests/support/TestHome.h"
#include "platform/ui/Prompts.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

// ctest runs each test in a process of its own; a test program run as a whole runs them all in
// one. Each test starts as in a fresh process either way: a home of its own, so none finds what
// an earlier one stored (settings, keys, received files), and boxes that are not yet being
// answered for a host's shutdown.
class HomePerTest : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        m_home = std::make_unique<testsupport::TestHome>();
        platform::ui::Prompts::setClosing(false);
    }
    void OnTestEnd(const testing::TestInfo&) override { m_home.reset(); }

    std::unique_ptr<testsupport::TestHome> m_home;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::InitGoogleTest(&argc, argv);
    testsupport::TestHome home;
    QApplication app(argc, argv);
    testsupport::PromptRecorder prompts;
    testing::UnitTest::GetInstance()->listeners().Append(new HomePerTest);
    return RUN_ALL_TESTS();
}
