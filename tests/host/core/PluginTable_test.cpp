/*
 * Tests cover the plug-in list: folder-path helpers, parsing a single line with parseLine, and a
 * PluginTable fixture that loads, reloads, edits and saves the list file in a temporary folder.
 * The fixture registers the test plug-in and a local class NoInit, then records every error the
 * table reports as "number|where". Loading creates and starts the entries flagged for startup; the
 * tests check which entries fail, how saving rewrites the file and keeps it stable across reloads,
 * the 16-entry cap, and how ended clients are released.
 */
#include "host/core/FolderPath.h"
#include "host/core/PluginTable.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Dispatch.h"
#include "platform/hub/Hub.h"
#include "tests/support/TestPluginLib.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using ardovan::PluginEntry;
using ardovan::PluginTable;
using platform::com::ClassRegistry;

namespace {

// A creatable class with no init method, used to make starting a plug-in fail.
class NoInit : public QObject {
    Q_OBJECT
};

class PluginTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Registered once for the whole suite under a ProgID the list can name.
        ClassRegistry::registerLocal(QStringLiteral("Test.NoInit"), [] { return new NoInit; });
    }

    void SetUp() override {
        // In the per-user registry, which is each test's own.
        ASSERT_TRUE(testsupport::registerTestPlugin());
        ASSERT_TRUE(m_dir.isValid());
        // Each report becomes "number|where", for example "53|Plugin Manager".
        table.setErrorReporter([this](const ardovan::HostError& e, const QString& where) {
            reported << QStringLiteral("%1|%2").arg(e.number).arg(where);
        });
    }

    void writeList(const QByteArray& content) {
        QFile f(table.listPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray readList() const {
        QFile f(table.listPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    // Declared after m_dir so the folder exists before the table is built on its path.
    PluginTable table{m_dir.path()};
    QStringList reported;
};

} // namespace

TEST(FolderPath, AddsAndRemovesTheFinalSeparator) {
    // Adds a separator only when one is missing; RemoveBackslash strips a trailing "/" or "\", so
    // both path styles are handled.
    EXPECT_EQ(ardovan::AddBackslash(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
    EXPECT_EQ(ardovan::AddBackslash(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
    EXPECT_EQ(ardovan::RemoveBackslash(QStringLiteral("/a/b/")), QStringLiteral("/a/b"));
    EXPECT_EQ(ardovan::RemoveBackslash(QStringLiteral("C:\\x\\")), QStringLiteral("C:\\x"));
    EXPECT_EQ(ardovan::RemoveBackslash(QStringLiteral("/a/b")), QStringLiteral("/a/b"));
}

TEST(PluginListLine, ParsesEntriesAndSkipsComments) {
    struct Case {
        const char* line;
        bool entry;
        const char* progId;
        qint32 version;
        const char* name;
        bool startup;
    };
    // Fields are split on ";" and trimmed. A leading ";" after blanks marks a comment. Version
    // "12abc" gives 12, "abc" and an overflowing number give 0. "startup" matches in any case,
    // even as a fifth field.
    const Case cases[] = {
        {"", false, "", 0, "", false},
        {"   ", false, "", 0, "", false},
        {"; Ardovan Plugin List", false, "", 0, "", false},
        {"    ;Vantrel.Connect; 1;Telvora ;Startup", false, "", 0, "", false},
        {"Vantrel.Connect; 65536;Telvora ;Startup", true, "Vantrel.Connect", 65536, "Telvora",
         true},
        {"  A.B ; 3 ; lib ;STARTUP", true, "A.B", 3, "lib", true},
        {"A.B;7;lib;sTaRtUp", true, "A.B", 7, "lib", true},
        {"A.B;7;lib", true, "A.B", 7, "lib", false},
        {"A.B;7;lib;later;startup", true, "A.B", 7, "lib", true},
        {"A.B;abc;lib", true, "A.B", 0, "lib", false},
        {"A.B;12abc;lib", true, "A.B", 12, "lib", false},
        {"A.B;-4;lib", true, "A.B", -4, "lib", false},
        {"A.B;99999999999;lib", true, "A.B", 0, "lib", false},
        {"A.B;1", true, "A.B", 1, "", false},
        {"A.B", true, "A.B", 0, "", false},
        {"A.B;;;startup", true, "A.B", 0, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto p = PluginTable::parseLine(QString::fromUtf8(c.line));
        ASSERT_EQ(p.has_value(), c.entry);
        if (!p)
            continue;
        EXPECT_EQ(p->progId, QString::fromUtf8(c.progId));
        EXPECT_EQ(p->version, c.version);
        EXPECT_EQ(p->name, QString::fromUtf8(c.name));
        EXPECT_EQ(p->startup, c.startup);
    }
}

TEST_F(PluginTableTest, LoadsStartsAndSavesByteStable) {
    // A mix of comments, a blank line, CRLF and LF endings, an unregistered ProgID and an entry
    // not marked startup.
    writeList("; a comment\n"
              "\n"
              "Ardovan.TestPlugin; 65536;testplugin;startup\r\n"
              "Not.Registered; 2;ghost;startup\n"
              "Ardovan.TestPlugin;1;idle\n");
    ASSERT_TRUE(table.LoadPlugins(false));
    // An unknown ProgID is not reported through the error reporter, and loading still succeeds.
    EXPECT_TRUE(reported.isEmpty());
    ASSERT_EQ(table.PluginCount(), 3);

    const PluginEntry& first = table.entry(0);
    EXPECT_EQ(first.ProgID, QStringLiteral("Ardovan.TestPlugin"));
    EXPECT_EQ(first.Version, 65536);
    EXPECT_EQ(first.Name, QStringLiteral("testplugin"));
    EXPECT_TRUE(first.Startup);
    EXPECT_FALSE(first.Failed);
    ASSERT_TRUE(first.Object);
    // The started entry got hub 0 and its init ran with that number.
    EXPECT_EQ(platform::com::callByName(first.Object, "hubId").value.toInt(), 0);
    EXPECT_TRUE(testsupport::testPluginLog(first.Object).contains(QStringLiteral("plugin:init:0")));

    // An unknown ProgID fails only its own entry.
    EXPECT_TRUE(table.entry(1).Failed);
    EXPECT_FALSE(table.entry(1).Object);
    EXPECT_FALSE(table.entry(2).Startup);
    // Entries without startup are listed but not created.
    EXPECT_FALSE(table.entry(2).Object);

    ASSERT_TRUE(table.SavePluginList());
    const QByteArray saved = readList();
    // Saving writes its own header and normalises each line to "ProgID; version;name", adding "
    // ;Startup" only to startup entries.
    EXPECT_TRUE(saved.startsWith("; Ardovan Plugin List\r\n"));
    EXPECT_TRUE(saved.contains("\r\n\r\nArdovan.TestPlugin; 65536;testplugin ;Startup\r\n"
                               "Not.Registered; 2;ghost ;Startup\r\n"
                               "Ardovan.TestPlugin; 1;idle\r\n"));

    // Saving and loading again and again changes nothing, Names keep no trailing blanks.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(table.ReloadPlugins());
        // "ghost ;" reads back as "ghost", so saving never adds blanks round after round.
        EXPECT_EQ(table.entry(1).Name, QStringLiteral("ghost"));
        ASSERT_TRUE(table.SavePluginList());
        EXPECT_EQ(readList(), saved);
    }
}

TEST_F(PluginTableTest, AByteOrderMarkDoesNotSpoilTheFirstEntry) {
    // A UTF-8 byte order mark is skipped, so the first ProgID reads clean.
    writeList("\xEF\xBB\xBF"
              "Ardovan.TestPlugin; 7;testplugin\r\n");
    ASSERT_TRUE(table.LoadPlugins(false));
    ASSERT_EQ(table.PluginCount(), 1);
    EXPECT_EQ(table.entry(0).ProgID, QStringLiteral("Ardovan.TestPlugin"));
    EXPECT_EQ(table.entry(0).Version, 7);
}

TEST_F(PluginTableTest, InitMissingOrFailingMarksTheEntryAndKeepsTheObject) {
    writeList("Test.NoInit; 1;noinit;startup\r\nArdovan.TestPlugin; 1;tp;startup\r\n");
    ASSERT_TRUE(table.LoadPlugins(false));
    // An object with no init still stays in its entry, only marked failed.
    EXPECT_TRUE(table.entry(0).Failed);
    EXPECT_TRUE(table.entry(0).Object);
    EXPECT_FALSE(table.entry(1).Failed);

    qputenv("ARDOVAN_TESTPLUGIN_FAIL_INIT", "1");
    const int hubs = platform::Hub::liveCount();
    ASSERT_TRUE(table.ReloadPlugins());
    // Unset right after the reload so the failure does not leak into later tests.
    qunsetenv("ARDOVAN_TESTPLUGIN_FAIL_INIT");
    EXPECT_TRUE(table.entry(1).Failed);
    EXPECT_TRUE(table.entry(1).Object);
    EXPECT_EQ(platform::Hub::liveCount(), hubs - 1); // the old plug-in's hub went with it
}

TEST_F(PluginTableTest, InstallModeCreatesWithoutInit) {
    writeList("Ardovan.TestPlugin; 1;tp;startup\r\n");
    const int hubs = platform::Hub::liveCount();
    ASSERT_TRUE(table.LoadPlugins(true));
    ASSERT_TRUE(table.entry(0).Object);
    EXPECT_FALSE(table.entry(0).Failed);
    // Install mode creates objects without init, so hubId stays -1 and no hub is made.
    EXPECT_EQ(platform::com::callByName(table.entry(0).Object, "hubId").value.toInt(), -1);
    EXPECT_EQ(platform::Hub::liveCount(), hubs);
}

TEST_F(PluginTableTest, MissingListIsReportedAndLeavesTheTable) {
    writeList("Ardovan.TestPlugin; 1;tp\r\n");
    ASSERT_TRUE(table.LoadPlugins(false));
    QFile::remove(table.listPath());
    // A missing file makes loading return false, reported as error 53, and keeps the entries
    // already loaded.
    EXPECT_FALSE(table.LoadPlugins(false));
    EXPECT_EQ(reported, QStringList{QStringLiteral("53|Plugin Manager")});
    EXPECT_EQ(table.PluginCount(), 1);
    EXPECT_EQ(table.entry(0).Name, QStringLiteral("tp"));
}

TEST_F(PluginTableTest, LinesBeyondTheSixteenthAreKeptVerbatim) {
    QByteArray list;
    // 18 lines, two more than the table holds.
    for (int i = 0; i < 18; ++i)
        list += QByteArray("P.") + QByteArray::number(i) + ";  " + QByteArray::number(i) + ";n" +
                QByteArray::number(i) + "\r\n";
    writeList(list);
    ASSERT_TRUE(table.LoadPlugins(false));
    EXPECT_EQ(table.PluginCount(), 16);
    // A full table refuses any further entry.
    EXPECT_FALSE(table.append(PluginEntry{}));
    ASSERT_TRUE(table.SavePluginList());
    // The 16th entry is rewritten with one blank before its version, while the two extra lines
    // keep their two blanks exactly as read.
    EXPECT_TRUE(readList().endsWith("P.15; 15;n15\r\nP.16;  16;n16\r\nP.17;  17;n17\r\n"));
}

TEST_F(PluginTableTest, FailedWriteKeepsTheOldListAndReportsIt) {
    PluginTable elsewhere(m_dir.path() + QStringLiteral("/no/such/folder"));
    QString error;
    // An unwritable folder makes saving fail and gives an error text.
    EXPECT_FALSE(elsewhere.SavePluginList(&error));
    EXPECT_FALSE(error.isEmpty());

    // Something at the list's place that cannot be replaced stays as it is.
    QDir(m_dir.path()).mkdir(PluginTable::fileName());
    EXPECT_FALSE(table.SavePluginList());
    // A directory at the list's place is left in place and saving fails.
    EXPECT_TRUE(QFileInfo(table.listPath()).isDir());
}

TEST_F(PluginTableTest, RemovingAndAppendingKeepTheOrder) {
    writeList("A.A; 1;a\r\nB.B; 2;b\r\nC.C; 3;c\r\n");
    ASSERT_TRUE(table.LoadPlugins(false));
    table.removeAt(1);
    ASSERT_EQ(table.PluginCount(), 2);
    EXPECT_EQ(table.entry(1).ProgID, QStringLiteral("C.C"));
    PluginEntry d;
    d.ProgID = QStringLiteral("D.D");
    d.Name = QStringLiteral("d");
    d.Startup = true;
    ASSERT_TRUE(table.append(d));
    ASSERT_TRUE(table.SavePluginList());
    // Removal closes the gap, and the appended entry follows with its default version 0.
    EXPECT_TRUE(readList().endsWith("A.A; 1;a\r\nC.C; 3;c\r\nD.D; 0;d ;Startup\r\n"));
}

TEST_F(PluginTableTest, ClientEndedFailsAndReleasesOnlyUsedEntries) {
    writeList("Ardovan.TestPlugin; 1;tp;startup\r\nA.A; 1;a\r\n");
    ASSERT_TRUE(table.LoadPlugins(false));
    QPointer<QObject> object = table.entry(0).Object;
    ASSERT_TRUE(object);

    // Numbers with no entry behind them, inside or outside the 16-slot range, are refused and
    // change nothing.
    for (qint32 unused : {2, 15, 16, -1, -2, 1000, 1005, 2001})
        EXPECT_FALSE(table.clientEnded(unused)) << unused;
    EXPECT_FALSE(table.entry(0).Failed);

    // An entry that was never started can still be ended, which marks it failed.
    EXPECT_TRUE(table.clientEnded(1));
    EXPECT_TRUE(table.entry(1).Failed);
    EXPECT_TRUE(table.clientEnded(0));
    EXPECT_TRUE(table.entry(0).Failed);
    EXPECT_FALSE(table.entry(0).Object);
    // The entry lets go of its object, but the object lives until purgeReleased.
    EXPECT_TRUE(object); // kept aside until it is safe to delete it
    table.purgeReleased();
    EXPECT_FALSE(object);
}

#include "PluginTable_test.moc"
