/*
 * Checks modFriendsList, which keeps FriendNicks in memory, loads and saves them as a file with
 * one name per line, and calls RefreshFriends after changes. The Friends fixture gives each test a
 * fresh home with a System folder, a trap whose boxes are recorded, and a counter of refresh
 * calls. It also gives direct byte access to the list file.
 */
#include "messenger/core/modFriendsList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "messenger/core/ErrorTrap.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestHome.h"

using telvora::modFriendsList;

namespace {

struct Friends {
    testsupport::TestHome home;
    testsupport::PromptRecorder prompts;
    telvora::ErrorTrap trap;
    QString file = home.root() + QStringLiteral("/System/Friends.lst");
    // Built from file and trap, so both must be declared above it, because members are built in
    // declaration order.
    modFriendsList list{file, trap};
    int refreshed = 0;

    Friends() {
        QDir().mkpath(home.root() + QStringLiteral("/System"));
        // Counts every refresh the list asks for.
        list.RefreshFriends = [this] { ++refreshed; };
    }
    void write(const QByteArray& bytes) {
        QFile f(file);
        // An ASSERT in a void helper returns only from the helper when it fails; the test itself
        // goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read() {
        QFile f(file);
        // A marker text tells a missing file apart from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

} // namespace

TEST(modFriendsList, LoadsOneFriendALineSkippingEmptyLines) {
    const struct {
        const char* what;
        QByteArray file;
        QStringList friends;
    } cases[] = {
        {"one blank line between", "a\r\n\r\nb\r\n", {"a", "b"}},
        {"two blank lines between", "a\r\n\r\n\r\nb\r\n", {"a", "b"}},
        {"no final line end", "a\r\nb", {"a", "b"}},
        {"line ends of one LF", "a\nb\n", {"a", "b"}},
        {"only a line end", "\r\n", {}},
        {"a name with blanks around", "  a \r\n", {"a"}},
    };
    for (const auto& c : cases) {
        Friends f;
        f.write(c.file);
        f.list.LoadFriends();
        EXPECT_EQ(f.list.FriendNicks, c.friends) << c.what;
        // Each load refreshes exactly once, whatever the file holds.
        EXPECT_EQ(f.refreshed, 1) << c.what;
    }
}

TEST(modFriendsList, AMissingFileIsMadeEmptyAndAMissingFolderGoesToTheTrap) {
    Friends f;
    f.list.LoadFriends();
    EXPECT_TRUE(f.list.FriendNicks.isEmpty());
    // A missing file is created empty, and no box is shown.
    EXPECT_EQ(f.read(), "");
    EXPECT_TRUE(f.prompts.asked().empty());

    QDir(f.home.root() + QStringLiteral("/System")).removeRecursively();
    // Unanswered, the box counts as Abort.
    f.list.LoadFriends();
    ASSERT_EQ(f.prompts.asked().size(), 1u);
    EXPECT_TRUE(f.prompts.sawText("LoadFriends"));
}

TEST(modFriendsList, AddingAndRemovingCompareWithoutCaseAndWithoutTheStateTag) {
    Friends f;
    f.list.FriendNicks = {"jimbob", "bobby"};
    // The bracketed state tag is cut off before comparing, so BOB counts as a duplicate of bob and
    // a bare tag leaves no name to add. Only the first of these three adds refreshes.
    f.list.AddFriend(QStringLiteral("bob[AWAY]"));
    f.list.AddFriend(QStringLiteral("BOB"));
    f.list.AddFriend(QStringLiteral("[DND]"));
    EXPECT_EQ(f.list.FriendNicks, (QStringList{"jimbob", "bobby", "bob"}));
    EXPECT_EQ(f.refreshed, 1);
    EXPECT_TRUE(f.list.IsFriend(QStringLiteral("Bob[DND]")));
    // Matching compares whole names, so bo does not match bobby.
    EXPECT_FALSE(f.list.IsFriend(QStringLiteral("bo")));

    f.list.RemoveFriend(QStringLiteral("Bob[AWAY]"));
    EXPECT_EQ(f.list.FriendNicks, (QStringList{"jimbob", "bobby"}));
    f.list.RemoveFriend(QStringLiteral("nobody"));
    EXPECT_EQ(f.list.FriendNicks, (QStringList{"jimbob", "bobby"}));
    // Every RemoveFriend call refreshes, including the one that found nobody.
    EXPECT_EQ(f.refreshed, 3);
}

TEST(modFriendsList, SavingWritesEveryFriendWithCrLfAndAnEmptyListAsAnEmptyFile) {
    Friends f;
    f.list.FriendNicks = {"a", "Βασίλης"};
    f.list.SaveFriends();
    // Every name ends in CRLF, the last one too, and the text is written as UTF-8.
    EXPECT_EQ(f.read(), QStringLiteral("a\r\nΒασίλης\r\n").toUtf8());
    f.list.LoadFriends();
    EXPECT_EQ(f.list.FriendNicks, (QStringList{"a", "Βασίλης"}));
    f.list.FriendNicks.clear();
    f.list.SaveFriends();
    EXPECT_EQ(f.read(), "");
}
