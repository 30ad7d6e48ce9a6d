/*
 * Tests how the plugin manager reads System/plugin.lst into a list for private chats and a list
 * for channels, with entries of the form progId@name. Each line holds blank-separated fields: a
 * program id, a private flag, a channel flag, two further fields and a name that keeps its own
 * blanks. Each test writes the list through the fixture, calls ReloadPlugins and compares
 * PMPluginList and ChanPluginList. Bad lines and a missing file are reported through the prompt
 * recorder. A fresh messenger folder gets a default list from ensureFolders.
 */
#include "messenger/core/modPluginManager.h"
#include "messenger/core/MessengerContext.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

using platform::ui::PromptAnswer;
using telvora::MessengerContext;
using telvora::modPluginManager;

namespace {

// Members are built in declaration order. The temporary dir must exist before context takes its
// path, and the manager is built last, on that context.
class AddonList : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // writeList needs the System folder, which ensureFolders creates inside the temporary dir.
        ASSERT_TRUE(context.ensureFolders());
    }
    // The file is truncated, so each call replaces the whole list rather than adding to it.
    void writeList(const QByteArray& content) {
        QFile f(context.path(QStringLiteral("System/plugin.lst")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

    QTemporaryDir dir;
    MessengerContext context{dir.path()};
    testsupport::PromptRecorder prompts;
    modPluginManager manager{context};
};

} // namespace

// The first line selects private chats only and the second selects both. Entries keep file order,
// and "<SYS>" in the program id is replaced as the expectation shows. The non-numeric fourth and
// fifth fields are still accepted.
TEST_F(AddonList, SelectsPrivateAndChannelEntriesInFileOrder) {
    writeList("<SYS>.plg_Encrypt T F x y Encryption\r\n"
              "Other.Addon T T 1 0 My add-on\r\n");
    manager.ReloadPlugins();
    EXPECT_EQ(manager.PMPluginList(),
              (QStringList{"Vantrel.plg_Encrypt@Encryption", "Other.Addon@My add-on"}));
    EXPECT_EQ(manager.ChanPluginList(), QStringList{"Other.Addon@My add-on"});
    EXPECT_TRUE(prompts.asked().empty());
    // progIdOf and nameOf split an entry at its '@', giving back the two parts of the line.
    EXPECT_EQ(modPluginManager::progIdOf(manager.PMPluginList().at(1)), "Other.Addon");
    EXPECT_EQ(modPluginManager::nameOf(manager.PMPluginList().at(1)), "My add-on");
}

// Lower-case flags select nothing. Lines with too few fields that select nothing raise no report.
// Blank lines and LF-only endings are passed over. Every upper-case "<SYS>" is replaced, but a
// lower-case one is not. The name keeps bars and double blanks, and an empty name still yields an
// entry.
TEST_F(AddonList, LinesThatSelectNothingOrReadOddly) {
    struct Case {
        const char* content;
        QStringList pm;
        QStringList chan;
    };
    const std::vector<Case> cases = {
        {"", {}, {}},
        {"A.B t t 0 0 Lower case\r\n", {}, {}},
        {"A.B F F 0 0 Off\r\n", {}, {}},
        {"A.B F F\r\n", {}, {}}, // too few fields, but nothing selects it: silently passed over
        {"  \r\n", {}, {}},      // two blanks: three empty fields
        {"\r\n\r\nA.B T F 0 0 Spaced\r\n\r\nC.D F T 0 0 Other\n", {"A.B@Spaced"}, {"C.D@Other"}},
        {"A.<SYS>.<SYS> T F 0 0 Two\r\n", {"A.Vantrel.Vantrel@Two"}, {}},
        {"<sys>.x T F 0 0 Case\r\n", {"<sys>.x@Case"}, {}},
        {"A.B T F 0 0 Name with | bar and  blanks\r\n", {"A.B@Name with | bar and  blanks"}, {}},
        {"A.B T F 0 0 \r\n", {"A.B@"}, {}},
    };
    // The same manager reloads each case, so every reload must replace both lists, not append to
    // them.
    for (const Case& c : cases) {
        writeList(c.content);
        manager.ReloadPlugins();
        EXPECT_EQ(manager.PMPluginList(), c.pm) << c.content;
        EXPECT_EQ(manager.ChanPluginList(), c.chan) << c.content;
    }
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(AddonList, BadLinesAreSkippedWithOneReport) {
    writeList("A.B T F 0 0 First\r\n"
              " \r\n"
              "C.D T F\r\n"
              "E.F T T 0 0 Last\r\n");
    prompts.script(PromptAnswer::Ignore);
    manager.ReloadPlugins();
    EXPECT_EQ(manager.PMPluginList(), (QStringList{"A.B@First", "E.F@Last"}));
    EXPECT_EQ(manager.ChanPluginList(), QStringList{"E.F@Last"});
    ASSERT_EQ(prompts.asked().size(), 1u);
    EXPECT_EQ(prompts.asked().front().title, "Critical error");
    EXPECT_TRUE(prompts.sawText("Function:ReloadPlugins"));
    EXPECT_TRUE(prompts.sawText("line(s) 2, 3 skipped"));
}

// After a good load the file is deleted. Whether the report is answered Abort or Ignore, the lists
// from the last good load stay as they were.
TEST_F(AddonList, MissingFileIsReportedAndKeepsTheLists) {
    writeList("A.B T T 0 0 Kept\r\n");
    manager.ReloadPlugins();
    ASSERT_TRUE(QFile::remove(context.path(QStringLiteral("System/plugin.lst"))));
    for (PromptAnswer answer : {PromptAnswer::Abort, PromptAnswer::Ignore}) {
        // Clearing the recorder on each pass lets the size check prove exactly one prompt per
        // reload.
        prompts.clear();
        prompts.script(answer);
        manager.ReloadPlugins();
        ASSERT_EQ(prompts.asked().size(), 1u);
        EXPECT_TRUE(prompts.sawText("Function:ReloadPlugins"));
        EXPECT_EQ(manager.PMPluginList(), QStringList{"A.B@Kept"});
        EXPECT_EQ(manager.ChanPluginList(), QStringList{"A.B@Kept"});
    }
}

// No fixture here: the context's own plugin manager is used. ensureFolders on an empty folder
// writes a list whose only entry selects the encryption add-on for both lists.
TEST(AddonListDefaults, AFreshMessengerFolderGetsTheEncryptionAddon) {
    testsupport::PromptRecorder prompts;
    QTemporaryDir dir;
    MessengerContext fresh(dir.path());
    ASSERT_TRUE(fresh.ensureFolders());
    fresh.pluginManager().ReloadPlugins();
    EXPECT_EQ(fresh.pluginManager().PMPluginList(), QStringList{"Vantrel.plg_Encrypt@Encryption"});
    EXPECT_EQ(fresh.pluginManager().ChanPluginList(),
              QStringList{"Vantrel.plg_Encrypt@Encryption"});
    EXPECT_TRUE(prompts.asked().empty());

    // A list the member edited stays as it is.
    QFile list(fresh.path(QStringLiteral("System/plugin.lst")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly | QIODevice::Truncate));
    list.write("<SYS>.plg_Encrypt F F 0 0 Encryption\r\n");
    list.close();
    // A second ensureFolders leaves the existing, edited list alone, so its F F flags select
    // nothing.
    ASSERT_TRUE(fresh.ensureFolders());
    fresh.pluginManager().ReloadPlugins();
    EXPECT_TRUE(fresh.pluginManager().PMPluginList().isEmpty());
}
