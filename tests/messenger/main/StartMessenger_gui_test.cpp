// The start routine: what it sets, the order in which it calls the other parts, and what a
// second run (a tray-menu rebuild) repeats. The main window connects to a scripted server.
#include "messenger/main/MessengerWindows.h"
#include "messenger/main/Form1.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/core/ServerList.h"
#include "messenger/core/modEmotions.h"
#include "messenger/mail/MailTransport.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/ScriptedIrcServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace telvora;

namespace {

class StartRoutineTest : public ::testing::Test {
protected:
    StartRoutineTest() {
        // Both tests and the scripted server run at the timer scale set here, so the start
        // routine's timed steps are shortened rather than waited out in full.
        ctx.setTimerScale(0.01);
        ServerList list;
        ServerEntry e;
        e.Host = server.host();
        e.Port = server.port();
        e.SysChannel = QStringLiteral("#sys");
        e.SysChannelKey = QStringLiteral("k");
        e.NickPrefix = QStringLiteral("cv_");
        e.LocationPart = QStringLiteral("Corvane");
        // The single entry saved here is what StartMessenger reads back: its host, port, system
        // channel and key go into the globals unchanged, its prefix is put before the nickname and
        // its location part after the real name.
        list.entries = {e};
        list.save(ctx.settings());

        MessengerServices& s = ctx.services();
        // Each service becomes a closure that only appends its name to calls, so a test sees which
        // loaders ran and in what order; the captured string literals live for the whole program.
        const auto record = [this](const char* what) {
            return [this, what] { calls << QLatin1String(what); };
        };
        s.LoadFriends = record("LoadFriends");
        s.RefreshMailList = record("RefreshMailList");
        s.loadAnnouncements = record("loadAnnouncements");
    }

    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    testsupport::ScriptedIrcServer server;
    MessengerContext ctx;
    QStringList calls;
};

} // namespace

TEST_F(StartRoutineTest, FirstRunSetsTheGlobalsAndLoadsTheMainWindowOnce) {
    const modDeclerations& g = ctx.globals();
    telvora::StartMessenger(ctx);

    // On a first run the mail list and the announcements load before the friends list.
    EXPECT_EQ(calls, (QStringList{"RefreshMailList", "loadAnnouncements", "LoadFriends"}));
    // Emoticons, the window bar and the add-ons were loaded before the main window.
    EXPECT_GT(ctx.emotions().EmotionCount(), 0);
    ASSERT_NE(telvora::windowBar(ctx), nullptr);
    EXPECT_TRUE(g.MessengerStarted);
    EXPECT_TRUE(g.ReconnectNeeded);
    EXPECT_TRUE(g.HideInactive);
    EXPECT_EQ(g.ServerHost, server.host());
    EXPECT_EQ(g.ServerPort, server.port());
    EXPECT_EQ(g.SysChannel, "#sys");
    EXPECT_EQ(g.SysChannelKey, "k");
    // Worked example: prefix "cv_" plus the default nickname "tqIRCUser" gives "cv_tqIRCUser", and
    // the location is the default real name "Default.Unsetted" joined to "Corvane" with a dot.
    EXPECT_EQ(g.MyNick, "cv_tqIRCUser");
    EXPECT_EQ(g.BaseNick, "cv_tqIRCUser");
    EXPECT_EQ(g.UserLocation, "Default.Unsetted.Corvane");
    const quint8 colours[] = {g.PMTextColor,    g.PMBackColor,     g.AddonTextColor,
                              g.AddonBackColor, g.ActionTextColor, g.ActionBackColor,
                              g.OwnTextColor,   g.OwnBackColor};
    // Comparing vectors rather than eight single values prints all colours at once when one
    // differs.
    EXPECT_EQ(std::vector<quint8>(std::begin(colours), std::end(colours)),
              (std::vector<quint8>{3, 2, 6, 2, 8, 2, 16, 2}));
    EXPECT_EQ(g.MailInterval, 1);
    EXPECT_EQ(g.SendMailID, 0);
    EXPECT_EQ(g.AnnID, 0);
    // The folders and the delivered lists are there, and the lists were read.
    for (const char* f : {"Mail", "Received", "System/perflix.lst", "System/plugin.lst"})
        EXPECT_TRUE(QFile::exists(ctx.path(QLatin1String(f)))) << f;
    EXPECT_FALSE(ctx.nickDecode().PerflixList().isEmpty());
    EXPECT_EQ(ctx.pluginManager().PMPluginList(), QStringList{"Vantrel.plg_Encrypt@Encryption"});
    ASSERT_NE(telvora::mainWindow(ctx), nullptr);
    EXPECT_TRUE(server.waitForConnection(1));
    // No prompt means the error trap was never reached.
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(StartRoutineTest, LaterRunsRereadEverythingButDoNotConnectAgain) {
    telvora::StartMessenger(ctx);
    ASSERT_TRUE(server.waitForConnection(1));
    Form1* first = telvora::mainWindow(ctx);
    // Clearing the record leaves only the second run's calls to check.
    calls.clear();

    ctx.settings().WriteSetting("Settings", "Nickname", "bob");
    ctx.settings().WriteSetting("Settings", "RealName", "Home.Kessova");
    // Cleared here so the check below proves the second run sets it again.
    ctx.globals().ReconnectNeeded = false;
    telvora::StartMessenger(ctx);
    // A rerun repeats only the friends list; mail list and announcements are not reloaded.
    EXPECT_EQ(calls, QStringList{"LoadFriends"});
    EXPECT_EQ(telvora::mainWindow(ctx), first);
    EXPECT_EQ(ctx.globals().MyNick, "cv_bob");
    // The new real name "Home.Kessova" is joined to the same location part:
    // "Home.Kessova.Corvane".
    EXPECT_EQ(ctx.globals().UserLocation, "Home.Kessova.Corvane");
    EXPECT_TRUE(ctx.globals().ReconnectNeeded);
    // The window from the first run is kept, and it does not open a second connection.
    EXPECT_EQ(server.connectionCount(), 1);
}

// Halves round to the even neighbour in every column: "2.5" gives 2 and "7.5" gives 8, so
// "32767.5" becomes 32768, which is too big for 16 bits and falls back to 1. Text with no leading
// number, such as "soon" or "x12", reads as 0, while "3 new" reads as 3.
TEST_F(StartRoutineTest, NumbersComeFromTheLeadingNumberOfTheirSettings) {
    const struct {
        QString interval, sendMailId, annId;
        qint16 period;
        qint32 sent, ann;
    } cases[] = {
        {"2", "17", "40", 2, 17, 40},
        {"", "", "", 0, 0, 0},
        {"soon", "x12", "3 new", 0, 0, 3},
        {"2.5", "7.5", "-1", 2, 8, -1},
        // A rate 16 bits cannot hold counts as the default, 1 minute.
        {"99999", "0", "0", 1, 0, 0},
        {"-40000", "0", "0", 1, 0, 0},
        {"32767", "0", "0", 32767, 0, 0},
        {"32767.5", "0", "0", 1, 0, 0},
    };
    // The same context runs the routine once per case, so each run rereads the settings written
    // just before it, and the send queue string must come back unchanged.
    for (const auto& c : cases) {
        ctx.settings().WriteSetting("Settings", "MailInterval", c.interval);
        ctx.settings().WriteSetting("Information", "SendMailID", c.sendMailId);
        ctx.settings().WriteSetting("Information", "AnnID", c.annId);
        ctx.settings().WriteSetting("Incompleted", "SendQueue", "M1.mail|M2.mail|");
        telvora::StartMessenger(ctx);
        EXPECT_EQ(ctx.globals().MailInterval, c.period) << c.interval.toStdString();
        EXPECT_EQ(ctx.globals().SendMailID, c.sent) << c.sendMailId.toStdString();
        EXPECT_EQ(ctx.globals().AnnID, c.ann) << c.annId.toStdString();
        EXPECT_EQ(ctx.globals().SendQueue, "M1.mail|M2.mail|");
    }
}

TEST_F(StartRoutineTest, AStoredRefreshRateTooBigForTheCheckStartsTheWholeMessenger) {
    ctx.settings().WriteSetting("Settings", "MailInterval", "99999");
    telvora::StartMessenger(ctx);
    // A rate out of range is not an error: no prompt is shown.
    EXPECT_TRUE(prompts.asked().empty());
    // The mail exchange checks once a minute, the default.
    ASSERT_NE(telvora::mailTransport(ctx), nullptr);
    EXPECT_EQ(telvora::mailTransport(ctx)->MailPollLimit, 1);
    EXPECT_EQ(ctx.globals().MailInterval, 1);
    // Everything after the mail exchange is in place too.
    EXPECT_EQ(calls, (QStringList{"RefreshMailList", "loadAnnouncements", "LoadFriends"}));
    // Both services were installed by the run, which shows the steps after the mail exchange
    // happened.
    EXPECT_TRUE(ctx.services().StartSend);
    EXPECT_TRUE(ctx.services().createUserList);
    EXPECT_NE(telvora::windowBar(ctx), nullptr);
    ASSERT_NE(telvora::mainWindow(ctx), nullptr);
    EXPECT_TRUE(server.waitForConnection(1));
    EXPECT_TRUE(ctx.globals().MessengerStarted);
}

TEST_F(StartRoutineTest, AFailingStepGoesToTheErrorTrapAndTheRestStillRuns) {
    // The emoticon table cannot be read: a folder stands where the file should be.
    ctx.ensureFolders();
    const QString emoticons = ctx.path(telvora::modEmotions::fileName());
    // The removal must succeed, so the table already exists once the folders are ensured.
    ASSERT_TRUE(QFile::remove(emoticons));
    ASSERT_TRUE(QDir().mkpath(emoticons));
    // Even an Abort answer to the error prompt lets the remaining steps run, as the checks below
    // expect.
    prompts.script(platform::ui::PromptAnswer::Abort);
    telvora::StartMessenger(ctx);
    ASSERT_EQ(prompts.asked().size(), 1u);
    // The prompt names the routine in which the step failed.
    EXPECT_TRUE(prompts.sawText("Function:StartMessenger"));
    EXPECT_EQ(calls, (QStringList{"RefreshMailList", "loadAnnouncements", "LoadFriends"}));
    EXPECT_NE(telvora::mailTransport(ctx), nullptr);
    EXPECT_NE(telvora::windowBar(ctx), nullptr);
    ASSERT_NE(telvora::mainWindow(ctx), nullptr);
    EXPECT_TRUE(server.waitForConnection(1));
    EXPECT_TRUE(ctx.globals().MessengerStarted);
}
