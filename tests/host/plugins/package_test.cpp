/*
 * Checks how PluginPackage reads plug-in package files, using PackageBuilder to write them. One
 * test reads a full newer-layout package and compares the script UninstallScript::installText
 * makes from it with an exact text. Another reads the older layout. The rest split the two failure
 * results: NotAPackage for a file whose leading bytes do not match, Invalid for an unreadable file
 * or one that breaks a check. Each load takes the package file's path and the program folder that
 * relative extra paths resolve against.
 */
#include "host/plugins/PluginPackage.h"
#include "host/plugins/UninstallScript.h"

#include "tests/support/PackageBuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using ardovan::PackageExtra;
using ardovan::PluginPackage;
using testsupport::PackageBuilder;

namespace {

// Temporary workspace whose prog subfolder, made in the constructor, serves as the program folder;
// packages are written under in/, so the package file itself never sits inside the folder being
// installed into.
struct Folder {
    QTemporaryDir tmp;
    QString program() const { return tmp.path() + QStringLiteral("/prog"); }
    Folder() { QDir().mkpath(program()); }
    QString write(const PackageBuilder& b) const {
        // writeTo's result is the path handed to load, so each call rewrites the same in/p.pkg.
        return b.writeTo(tmp.path() + QStringLiteral("/in/p.pkg"));
    }
};

} // namespace

TEST(PluginPackage, ReadsEveryFieldOfAPkg2Package) {
    Folder f;
    PackageBuilder b;
    b.library = "LIBRARY";
    b.startFlag = 1;
    b.extras = {{QStringLiteral("M*%path\\Sounds"), {}, 0},
                {QStringLiteral("  C*%path\\Sounds\\empty.txt  "), {}, 0},
                {QStringLiteral("%path\\Sounds\\ring.wav"), "RIFF", -1},
                {QStringLiteral("readme.txt"), "hello", -1}};
    PluginPackage p;
    // On failure the streamed error() text explains why the package was refused.
    ASSERT_EQ(p.load(f.write(b), f.program()), PluginPackage::Status::Ok)
        << p.error().toStdString();
    EXPECT_TRUE(p.isPkg2());
    // 0x010203 is 1*65536 + 2*256 + 3 = 66051, the number the script's Version ID line shows.
    EXPECT_EQ(p.version(), 0x010203);
    EXPECT_TRUE(p.startup());
    // ProgID and name are not set above, so these are the builder's defaults.
    EXPECT_EQ(p.progId(), QStringLiteral("Ardovan.TestPlugin"));
    EXPECT_EQ(p.name(), QStringLiteral("testplugin"));
    EXPECT_EQ(p.library(), QByteArray("LIBRARY"));
    ASSERT_EQ(p.extras().size(), 4);
    // %path becomes the program folder and backslashes become slashes, so %path\Sounds resolves to
    // prog/Sounds.
    const QString s = f.program() + QStringLiteral("/Sounds");
    EXPECT_EQ(p.extras()[0].kind, PackageExtra::Kind::Folder);
    EXPECT_EQ(p.extras()[0].path, s);
    EXPECT_EQ(p.extras()[1].kind, PackageExtra::Kind::EmptyFile);
    EXPECT_EQ(p.extras()[1].path, s + QStringLiteral("/empty.txt"));
    EXPECT_EQ(p.extras()[2].kind, PackageExtra::Kind::File);
    EXPECT_EQ(p.contentOf(p.extras()[2]), QByteArray("RIFF"));
    // An entry without %path is still taken relative to the program folder.
    EXPECT_EQ(p.extras()[3].path, f.program() + QStringLiteral("/readme.txt"));
    EXPECT_EQ(p.contentOf(p.extras()[3]), QByteArray("hello"));

    // The script the installer writes for it.
    const QString d = f.program();
    // Expected order: one line per extra in list order, then unregistering the library, then
    // deleting the script itself and finally the library, each ending in CRLF.
    const QByteArray script =
        ardovan::UninstallScript::installText(d, p.name(), p.version(), p.extras());
    EXPECT_EQ(script, ("; Uninstall information for testplugin.dll\r\n"
                       "; Version ID: 66051\r\n"
                       "\r\n"
                       "RMDIR," +
                       s +
                       "\r\n"
                       "DELETE," +
                       s +
                       "/empty.txt\r\n"
                       "DELETE," +
                       s +
                       "/ring.wav\r\n"
                       "DELETE," +
                       d +
                       "/readme.txt\r\n"
                       "RUN,HIDEN,regsvr32 \"" +
                       d +
                       "/testplugin.dll\" /s /u\r\n"
                       "DELETE," +
                       d +
                       "/testplugin.uninst\r\n"
                       "DELETE," +
                       d + "/testplugin.dll\r\n")
                          .toUtf8());
}

TEST(PluginPackage, ReadsTheOlderPkgxLayout) {
    Folder f;
    PackageBuilder b;
    // With the older magic, no version, startup flag or extras are read, even though startFlag is
    // set to 0 here.
    b.magic = "PKGx";
    b.startFlag = 0;
    b.library = "L";
    PluginPackage p;
    ASSERT_EQ(p.load(f.write(b), f.program()), PluginPackage::Status::Ok)
        << p.error().toStdString();
    EXPECT_FALSE(p.isPkg2());
    EXPECT_EQ(p.version(), 0);
    EXPECT_FALSE(p.startup());
    EXPECT_EQ(p.library(), QByteArray("L"));
    EXPECT_TRUE(p.extras().isEmpty());
}

TEST(PluginPackage, TellsAForeignFileFromABrokenPackage) {
    Folder f;
    PluginPackage p;
    for (const QByteArray& bytes :
         {QByteArray(), QByteArray("PK"), QByteArray("PKG3xxxxxxxx"), QByteArray("pkg2xxxxxxxx")}) {
        QFile out(f.tmp.path() + QStringLiteral("/x.pkg"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        out.close();
        // The same PluginPackage is reused, so a failed load must not depend on what an earlier
        // load left behind.
        EXPECT_EQ(p.load(out.fileName(), f.program()), PluginPackage::Status::NotAPackage);
    }
    // A file that cannot be opened counts as Invalid, not as NotAPackage.
    EXPECT_EQ(p.load(f.tmp.path() + QStringLiteral("/missing.pkg"), f.program()),
              PluginPackage::Status::Invalid);
}

TEST(PluginPackage, RefusesPackagesThatFailAnyCheck) {
    Folder f;
    QDir().mkpath(f.tmp.path() + QStringLiteral("/outside"));
    // prog/link points at a folder outside the program folder, for the two link cases below.
    ASSERT_TRUE(QFile::link(f.tmp.path() + QStringLiteral("/outside"),
                            f.program() + QStringLiteral("/link")));
    // A valid default package, cut to shorter lengths after the single-change cases.
    const QByteArray whole = PackageBuilder().build();

    struct Case {
        const char* what;
        std::function<void(PackageBuilder&)> change;
    };
    const std::vector<Case> cases = {
        {"negative library length", [](PackageBuilder& b) { b.libraryLength = -1 - 0x7fff; }},
        {"library longer than the file", [](PackageBuilder& b) { b.libraryLength = 1 << 30; }},
        {"name with a folder", [](PackageBuilder& b) { b.name = QStringLiteral("../evil"); }},
        {"name with a slash", [](PackageBuilder& b) { b.name = QStringLiteral("a/b"); }},
        {"name with a blank", [](PackageBuilder& b) { b.name = QStringLiteral("a b"); }},
        {"empty name", [](PackageBuilder& b) { b.name.clear(); }},
        {"name with CR LF", [](PackageBuilder& b) { b.name = QStringLiteral("a\r\nRUN,x"); }},
        {"ProgID with ;", [](PackageBuilder& b) { b.progId = QStringLiteral("A.B;startup"); }},
        {"empty ProgID", [](PackageBuilder& b) { b.progId.clear(); }},
        {"extra climbing out",
         [](PackageBuilder& b) {
             b.extras = {{"..\\x.txt", "x", -1}};
         }},
        {"extra climbing out after %path",
         [](PackageBuilder& b) {
             b.extras = {{"%path\\..\\x.txt", "x", -1}};
         }},
        {"extra climbing out and back",
         [](PackageBuilder& b) {
             // Refused even though a/.. cancels out and x.txt would land inside the folder.
             b.extras = {{"%path\\a\\..\\x.txt", "x", -1}};
         }},
        {"absolute extra",
         [](PackageBuilder& b) {
             b.extras = {{"/tmp/x.txt", "x", -1}};
         }},
        {"absolute folder",
         [](PackageBuilder& b) {
             b.extras = {{"M*/tmp/newdir", {}, 0}};
         }},
        {"folder is the program folder",
         [](PackageBuilder& b) {
             // An M* entry may not name the program folder itself.
             b.extras = {{"M*%path", {}, 0}};
         }},
        {"extra through a link",
         [](PackageBuilder& b) {
             b.extras = {{"link/x.txt", "x", -1}};
         }},
        {"extra onto a link",
         [](PackageBuilder& b) {
             b.extras = {{"C*link", {}, 0}};
         }},
        {"extra with LF",
         [](PackageBuilder& b) {
             b.extras = {{"a\nRUN,sh", "x", -1}};
         }},
        {"extra into a missing folder",
         [](PackageBuilder& b) {
             // No folder named no exists under prog, and the installer does not create one for a
             // file.
             b.extras = {{"no/x", "x", -1}};
         }},
        {"extra onto the list",
         [](PackageBuilder& b) {
             b.extras = {{"plugin.lst", "x", -1}};
         }},
        {"extra onto a script",
         [](PackageBuilder& b) {
             b.extras = {{"C*other.uninst", {}, 0}};
         }},
        {"extra onto its library",
         [](PackageBuilder& b) {
             b.extras = {{"%path\\testplugin.dll", "x", -1}};
         }},
        {"extra content cut short",
         [](PackageBuilder& b) {
             // Every other file entry here uses -1 in this field; this one uses 100 and supplies
             // only one byte.
             b.extras = {{"a.txt", "x", 100}};
         }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh default builder, so only its own change can cause the
        // refusal.
        PackageBuilder b;
        c.change(b);
        PluginPackage p;
        EXPECT_EQ(p.load(f.write(b), f.program()), PluginPackage::Status::Invalid) << c.what;
        EXPECT_FALSE(p.error().isEmpty()) << c.what;
    }
    // Cut anywhere, a package never reads as whole.
    for (int size : {5, 8, 9, 100, 263, 518, 522, 523, int(whole.size()) - 1}) {
        QFile out(f.tmp.path() + QStringLiteral("/cut.pkg"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(whole.left(size));
        out.close();
        PluginPackage p;
        // Once the magic has been read, a short file is Invalid rather than NotAPackage, even one
        // byte short of the whole package.
        EXPECT_EQ(p.load(out.fileName(), f.program()), PluginPackage::Status::Invalid) << size;
    }
}
