/*
 * Checks ErrorTrap, which builds and shows the critical-error box and maps its answers, and
 * TrapScope, which runs a procedure as steps and hands each failing step to the trap.
 * PromptRecorder supplies scripted box answers and keeps every box that was asked for. Procedure
 * drives TrapScope through retry, ignore and abort. The file also covers how thrown exceptions
 * become numbered errors, silent scopes that never show a box, and the folders a MessengerContext
 * creates.
 */
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include <QDir>

using namespace telvora;
using platform::ui::PromptAnswer;
using platform::ui::PromptButtons;
using platform::ui::PromptIcon;

TEST(ErrorTrap, BoxTextNamesTheErrorAndTheProcedure) {
    struct Case {
        ErrorInfo error;
        QString procedure;
        QStringList expected; // lines 4 to 8
    };
    // Non-negative numbers follow a space after the colon, while negative ones put their minus
    // sign there, as Number:-2147024894 and Last DllError:-3 show.
    const std::vector<Case> cases{
        {{16776961, "Socket is not connected!", "IRCServ", 0},
         "SendIRC",
         {"Description: Socket is not connected!", "Number: 16776961", "Last DllError: 0",
          "Source: IRCServ", "Function:SendIRC"}},
        {{-2147024894, "File not found", "Telvora", -3},
         "LoadSettings",
         {"Description: File not found", "Number:-2147024894", "Last DllError:-3",
          "Source: Telvora", "Function:LoadSettings"}},
    };
    for (const Case& c : cases) {
        const QStringList lines = ErrorTrap::boxText(c.error, c.procedure).split("\r\n");
        // The box text is ten CRLF-separated lines: the warning, one more non-empty line, a blank,
        // the five detail lines, a blank and the question.
        ASSERT_EQ(lines.size(), 10);
        EXPECT_EQ(lines[0], "WARNING! A critical error has occured on Telvora core! You can "
                            "continue but the system might not work properly!");
        EXPECT_FALSE(lines[1].isEmpty());
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines.mid(3, 5), c.expected);
        EXPECT_EQ(lines[8], "");
        EXPECT_EQ(lines[9], "What to you want to do?");
    }
}

TEST(ErrorTrap, ShowsACriticalAbortRetryIgnoreBoxAndReturnsTheAnswer) {
    testsupport::PromptRecorder prompts;
    ErrorTrap trap;
    const ErrorInfo e{3841, "Key too short", "Cipher", 0};
    // The four scripted answers are used in order, one for each ShowCriticalError call below.
    prompts.script(PromptAnswer::Retry);
    prompts.script(PromptAnswer::Ignore);
    prompts.script(PromptAnswer::Abort);
    prompts.script(PromptAnswer::Cancel); // a closed box
    EXPECT_EQ(trap.ShowCriticalError(e, "A"), TrapAnswer::Retry);
    EXPECT_EQ(trap.ShowCriticalError(e, "B"), TrapAnswer::Ignore);
    EXPECT_EQ(trap.ShowCriticalError(e, "C"), TrapAnswer::Abort);
    // A box closed with Cancel is read as Abort.
    EXPECT_EQ(trap.ShowCriticalError(e, "D"), TrapAnswer::Abort);
    ASSERT_EQ(prompts.asked().size(), 4u);
    const auto& r = prompts.asked().front();
    EXPECT_EQ(r.title, "Critical error");
    EXPECT_EQ(r.icon, PromptIcon::Critical);
    EXPECT_EQ(r.buttons, PromptButtons::AbortRetryIgnore);
    EXPECT_EQ(r.text, ErrorTrap::boxText(e, "A"));
    EXPECT_EQ(int(TrapAnswer::Abort), 3);
    EXPECT_EQ(int(TrapAnswer::Retry), 4);
    EXPECT_EQ(int(TrapAnswer::Ignore), 5);
}

TEST(ErrorTrap, AReportWhileTheBoxIsOpenIsRecordedAndAnsweredAbort) {
    ErrorTrap trap;
    std::vector<TrapAnswer> inner;
    int boxes = 0;
    testsupport::PromptRecorder outer; // restores the prompts afterwards
    // The handler acts as the open box and, while it is open, reports a second error through the
    // same trap.
    platform::ui::Prompts::setHandler([&](const platform::ui::PromptRequest&) {
        ++boxes;
        EXPECT_TRUE(trap.boxOpen());
        inner.push_back(trap.ShowCriticalError({5, "timer", "Telvora", 0}, "tmrParse_Timer"));
        return platform::ui::PromptReply{PromptAnswer::Ignore, {}};
    });
    EXPECT_EQ(trap.ShowCriticalError({5, "first", "Telvora", 0}, "Outer"), TrapAnswer::Ignore);
    EXPECT_EQ(boxes, 1);
    // The nested report opens no box of its own: it is answered Abort at once and kept in
    // recordedWhileOpen. boxOpen is cleared once the outer box returns.
    EXPECT_EQ(inner, std::vector<TrapAnswer>{TrapAnswer::Abort});
    ASSERT_EQ(trap.recordedWhileOpen().size(), 1u);
    EXPECT_EQ(trap.recordedWhileOpen()[0].procedure, "tmrParse_Timer");
    EXPECT_FALSE(trap.boxOpen());
}

// A procedure of three statements; the second fails `failures` times.
struct Procedure {
    // The number of times step 2 will still throw; each throw uses one up.
    int failures = 0;
    // Step numbers in the order they ran, with repeats included.
    std::vector<int> ran;
    // Set only when the procedure gets past its aborted check.
    bool reached = false;

    void run(ErrorTrap& trap) {
        // After an Abort the remaining steps do not run, and aborted() lets the procedure return
        // before the code that follows them.
        TrapScope t(trap, "Proc");
        t.step([&] { ran.push_back(1); });
        t.step([&] {
            ran.push_back(2);
            if (failures > 0) {
                --failures;
                throw MessengerError(16776961, "Socket is not connected!", "IRCServ");
            }
        });
        t.step([&] { ran.push_back(3); });
        if (t.aborted())
            return;
        reached = true;
    }
};

TEST(TrapScope, RetryRunsTheStepAgainIgnoreGoesOnAbortLeaves) {
    struct Case {
        const char* name;
        int failures;
        std::vector<PromptAnswer> answers;
        std::vector<int> ran;
        bool reached;
    };
    // Retry reruns the failing step, so three failures answered Retry, Retry, Abort run step 2
    // three times and never reach step 3. Ignore passes the failure once and lets step 3 run, even
    // though four failures are still unused.
    const std::vector<Case> cases{
        {"no failure", 0, {}, {1, 2, 3}, true},
        {"retry then success", 1, {PromptAnswer::Retry}, {1, 2, 2, 3}, true},
        {"persistent failure retried",
         3,
         {PromptAnswer::Retry, PromptAnswer::Retry, PromptAnswer::Abort},
         {1, 2, 2, 2},
         false},
        {"ignore", 5, {PromptAnswer::Ignore}, {1, 2, 3}, true},
        {"abort", 1, {PromptAnswer::Abort}, {1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PromptRecorder prompts;
        for (PromptAnswer a : c.answers)
            prompts.script(a);
        ErrorTrap trap;
        Procedure p;
        p.failures = c.failures;
        p.run(trap);
        EXPECT_EQ(p.ran, c.ran);
        EXPECT_EQ(p.reached, c.reached);
        // There is one box for each failure that reached the trap, and each box names the
        // procedure given to TrapScope.
        EXPECT_EQ(prompts.asked().size(), c.answers.size());
        if (!prompts.asked().empty()) {
            EXPECT_TRUE(prompts.sawText("Function:Proc"));
        }
    }
}

TEST(TrapScope, StandardExceptionsBecomeNumberedErrors) {
    // Each standard exception class here gets its own number, a thrown int gets 51, and a
    // MessengerError keeps its own number.
    const std::vector<std::pair<std::exception_ptr, qint32>> cases{
        {std::make_exception_ptr(std::out_of_range("x")), 9},
        {std::make_exception_ptr(std::overflow_error("x")), 6},
        {std::make_exception_ptr(std::runtime_error("disk full")), 5},
        {std::make_exception_ptr(42), 51},
        {std::make_exception_ptr(MessengerError(3841, "Key", "Cipher", 2)), 3841},
    };
    for (const auto& [e, number] : cases)
        EXPECT_EQ(ErrorTrap::fromException(e).number, number);
    // The message of a runtime_error becomes the description.
    EXPECT_EQ(ErrorTrap::fromException(std::make_exception_ptr(std::runtime_error("disk full")))
                  .description,
              "disk full");
}

TEST(TrapScope, SilentScopeEndsTheProcedureWithoutABox) {
    testsupport::PromptRecorder prompts;
    std::vector<int> ran;
    // A silent scope reports nothing. Its failing step returns false, each later step is skipped
    // and also returns false, and both aborted and failed are set.
    TrapScope t = TrapScope::silent("dMsgDB_MessageBroadcasted");
    EXPECT_TRUE(t.step([&] { ran.push_back(1); }));
    EXPECT_FALSE(t.step([&] {
        ran.push_back(2);
        throw std::runtime_error("bad message");
    }));
    EXPECT_FALSE(t.step([&] { ran.push_back(3); }));
    EXPECT_TRUE(t.aborted());
    EXPECT_TRUE(t.failed());
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(prompts.asked().empty());
    // runSilently returns false when its action throws, even bad_alloc, and true when the action
    // completes. It shows no box either way.
    EXPECT_FALSE(runSilently("ShowPopup", [] { throw std::bad_alloc(); }));
    EXPECT_TRUE(runSilently("ShowPopup", [] {}));
    EXPECT_TRUE(prompts.asked().empty());
}

TEST(MessengerContext, MakesItsFoldersAndBuildsPathsBelowThem) {
    MessengerContext ctx;
    // path joins the relative name to folder with one slash and does not need the folders to
    // exist.
    EXPECT_EQ(ctx.path("System/perflix.lst"), ctx.folder() + "/System/perflix.lst");
    // ensureFolders creates the three subfolders checked below.
    ASSERT_TRUE(ctx.ensureFolders());
    for (const char* sub : {"System", "Mail", "Received"})
        EXPECT_TRUE(QDir(ctx.path(sub)).exists()) << sub;
}
