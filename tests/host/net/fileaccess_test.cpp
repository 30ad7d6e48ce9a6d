/*
 * Exercises clsFileAccess against a fresh temporary folder that is handed to it as its base path,
 * so relative names resolve inside that folder. The fixture's helpers write and read raw bytes
 * directly with QFile, so files are set up and checked without going through the object under
 * test. Each test gets its own fixture and folder. The three tests cover whole-file reads, writes
 * and appends with their error codes, then file and folder operations, attributes and pattern
 * listings, then INI-style profile reads and writes, including what the reads write back into the
 * file.
 */
#include "host/net/clsFileAccess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using ardovan::clsFileAccess;

namespace {

class FileAccessTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Raw bytes show line endings and encoding exactly; a file that cannot be opened gives
    // "<missing>", so an absent file never passes for an empty one.
    QByteArray bytes(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void put(const QString& name, const QByteArray& content) const {
        QFile f(path(name));
        // In a void helper, ASSERT_TRUE returns only from put; the failure is recorded but the
        // calling test keeps running.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // Declared before m_files because members are built in declaration order, so the folder exists
    // before its path is passed on.
    QTemporaryDir m_dir;
    clsFileAccess m_files{m_dir.path()};
};

TEST_F(FileAccessTest, WholeFileReadsAndWrites) {
    // Missing and empty files read as "" and nothing is created.
    EXPECT_EQ(m_files.ReadFile(QStringLiteral("missing.txt")), QString());
    // Reading a missing name must not leave a file behind.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("missing.txt"))));
    put(QStringLiteral("empty.txt"), {});
    EXPECT_EQ(m_files.ReadFile(QStringLiteral("empty.txt")), QString());

    // A shorter text over a longer file leaves only the shorter text.
    EXPECT_EQ(m_files.WriteFile(QStringLiteral("f.txt"), QStringLiteral("a much longer text")), 0);
    // Without truncation the second write would leave "shorth longer text" on disk.
    EXPECT_EQ(m_files.WriteFile(QStringLiteral("f.txt"), QStringLiteral("short")), 0);
    EXPECT_EQ(bytes(QStringLiteral("f.txt")), "short");

    // The flag adds "\r\n" after the text when true and nothing when false, which gives "short
    // line\r\nΩμέγα" once both appends are done; the Greek text checks that non-ASCII characters
    // read back unchanged.
    EXPECT_EQ(m_files.AppendFile(QStringLiteral("f.txt"), QStringLiteral(" line"), true), 0);
    EXPECT_EQ(m_files.AppendFile(QStringLiteral("f.txt"), QStringLiteral("Ωμέγα"), false), 0);
    // An absolute path works as well as a name relative to the base.
    EXPECT_EQ(m_files.ReadFile(path(QStringLiteral("f.txt"))),
              QStringLiteral("short line\r\nΩμέγα"));
    // Appending to a missing file creates it, and false adds no line break.
    EXPECT_EQ(m_files.AppendFile(QStringLiteral("new.txt"), QStringLiteral("x"), false), 0);
    EXPECT_EQ(bytes(QStringLiteral("new.txt")), "x");

    // A missing parent folder gives PathNotFound, while naming a folder itself as the file gives
    // PathFileAccess.
    EXPECT_EQ(m_files.WriteFile(QStringLiteral("no/folder/f.txt"), QStringLiteral("x")),
              clsFileAccess::PathNotFound);
    EXPECT_EQ(m_files.WriteFile(m_dir.path(), QStringLiteral("x")), clsFileAccess::PathFileAccess);
}

TEST_F(FileAccessTest, FileAndFolderOperations) {
    put(QStringLiteral("a.txt"), "A");
    EXPECT_EQ(m_files.CreateDir(QStringLiteral("sub")), 0);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("sub"))).isDir());
    put(QStringLiteral("sub/keep"), "k");
    // Creating an existing folder still returns 0 and keeps its contents.
    EXPECT_EQ(m_files.CreateDir(QStringLiteral("sub")), 0); // exists: nothing changes
    EXPECT_EQ(bytes(QStringLiteral("sub/keep")), "k");
    // Only one level is created; a missing parent gives PathNotFound.
    EXPECT_EQ(m_files.CreateDir(QStringLiteral("x/y")), clsFileAccess::PathNotFound);

    EXPECT_EQ(m_files.CopyFile(QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")), 0);
    put(QStringLiteral("c.txt"), "older and longer");
    // CopyFile overwrites an existing target, and the shorter source leaves only "A".
    EXPECT_EQ(m_files.CopyFile(QStringLiteral("a.txt"), QStringLiteral("c.txt")), 0);
    EXPECT_EQ(bytes(QStringLiteral("c.txt")), "A");
    EXPECT_EQ(m_files.CopyFile(QStringLiteral("none"), QStringLiteral("d.txt")),
              clsFileAccess::FileNotFound);

    EXPECT_EQ(m_files.RenameFile(QStringLiteral("c.txt"), QStringLiteral("sub/c2.txt")), 0);
    // Unlike CopyFile, RenameFile refuses an existing target.
    EXPECT_EQ(m_files.RenameFile(QStringLiteral("a.txt"), QStringLiteral("sub/b.txt")),
              clsFileAccess::FileExistsAlready);
    EXPECT_EQ(m_files.RenameFile(QStringLiteral("gone"), QStringLiteral("x")),
              clsFileAccess::FileNotFound);

    EXPECT_EQ(m_files.DeleteFile(QStringLiteral("a.txt")), 0);
    EXPECT_EQ(m_files.DeleteFile(QStringLiteral("a.txt")), clsFileAccess::FileNotFound);
    EXPECT_FALSE(m_files.FileExists(QStringLiteral("a.txt")));

    // A folder reports Directory, a plain file Archive, and a missing name -1; FileExists is true
    // for folders too.
    EXPECT_EQ(m_files.FileAttributes(QStringLiteral("sub")), clsFileAccess::Directory);
    EXPECT_EQ(m_files.FileAttributes(QStringLiteral("sub/b.txt")), clsFileAccess::Archive);
    EXPECT_EQ(m_files.FileAttributes(QStringLiteral("nothing")), -1);
    EXPECT_TRUE(m_files.FileExists(QStringLiteral("sub")));

    put(QStringLiteral("sub/.hidden.txt"), "h");
    // VDir returns bare names without the folder part: Normal skips the dot-named hidden file and
    // Hidden picks it. At the top level only "sub" exists, so Normal with "*" finds nothing, and
    // an unmatched pattern gives "".
    EXPECT_EQ(m_files.VDir(QStringLiteral("sub/*.txt"), clsFileAccess::Normal),
              QStringLiteral("b.txt"));
    EXPECT_EQ(m_files.VDir(QStringLiteral("sub/*.txt"), clsFileAccess::Hidden),
              QStringLiteral(".hidden.txt"));
    EXPECT_EQ(m_files.VDir(QStringLiteral("*"), clsFileAccess::Directory), QStringLiteral("sub"));
    EXPECT_EQ(m_files.VDir(QStringLiteral("*"), clsFileAccess::Normal), QString());
    EXPECT_EQ(m_files.VDir(QStringLiteral("sub/*.xml"), clsFileAccess::Normal), QString());
}

TEST_F(FileAccessTest, ProfileReadsAndWrites) {
    const QString ini = QStringLiteral("settings.ini");
    // CRLF lines in [Main] and LF lines in [Other], together with the comment, the blank line and
    // the blanks around "=" and values, check that untouched lines are kept byte for byte.
    put(ini, "; kept comment\r\n[Main]\r\nCount=0\r\nName = Lindevar \r\nEmpty=\r\nRatio=2.5\r\n"
             "Flag=True\r\n\r\n[Other]\nKey=other\nPort= 8080x\n");

    struct Case {
        const char* name;
        std::function<QVariant()> read;
        QVariant expected;
    };
    // Buffer size 5 yields four characters. "Port= 8080x" reads as 8080, because the leading blank
    // and the trailing letter are ignored. A stored 0 or an empty value counts as unset, and the
    // default is both returned and written back.
    const std::vector<Case> reads = {
        {"text, names ignore case, blanks trimmed",
         [&] { return m_files.GetSStr("main", "NAME", "d", ini, 255); },
         QStringLiteral("Lindevar")},
        {"text cut to the buffer", [&] { return m_files.GetSStr("Main", "Name", "d", ini, 5); },
         QStringLiteral("Lind")},
        {"missing key gives the default",
         [&] { return m_files.GetSStr("Main", "Nope", "dflt", ini, 255); }, QStringLiteral("dflt")},
        {"number", [&] { return m_files.GetSDbl("Main", "Ratio", 1, ini, 255); }, 2.5},
        {"switch", [&] { return m_files.GetSBool("Main", "Flag", false, ini, 255); }, true},
        {"switch default", [&] { return m_files.GetSBool("Main", "None", true, ini, 255); }, true},
        {"integer", [&] { return QVariant::fromValue(m_files.GetSLng("other", "PORT", 3, ini)); },
         QVariant::fromValue(8080L)},
        {"stored 0 gives way to the default",
         [&] { return QVariant::fromValue(m_files.GetSLng("Main", "Count", 10, ini)); },
         QVariant::fromValue(10L)},
        {"empty value gives way to the default",
         [&] { return m_files.GetSStr("Main", "Empty", "filled", ini, 255); },
         QStringLiteral("filled")},
        {"missing key with an empty default",
         [&] { return m_files.GetSStr("New", "Blank", "", ini, 255); }, QString()},
    };
    for (const Case& k : reads) {
        // Labels any failure with the case's name.
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.read(), k.expected);
    }
    // What the reads wrote back: the 0 became 10, the empty value and the new key got their
    // defaults; everything else is as it was.
    EXPECT_EQ(bytes(ini),
              "; kept comment\r\n[Main]\r\nCount=10\r\nName = Lindevar \r\nEmpty=filled\r\n"
              "Ratio=2.5\r\nFlag=True\r\n\r\n[Other]\nKey=other\nPort= 8080x\n[New]\r\nBlank=\r\n");

    // Section and key match regardless of case, but the stored spelling "Flag" is kept and the
    // bool is written as "False". The new key "Added" goes after the last entry of [Main] with
    // CRLF, while [Other] keeps LF. A value that contains a line break leaves the file unchanged.
    m_files.WriteSVar("MAIN", "flag", false, ini);
    m_files.WriteSVar("Main", "Added", 7, ini);
    m_files.WriteSVar("Other", "Key", QStringLiteral("changed"), ini);
    m_files.WriteSVar("Main", "Bad", QStringLiteral("two\r\nlines"), ini); // refused
    EXPECT_EQ(bytes(ini),
              "; kept comment\r\n[Main]\r\nCount=10\r\nName = Lindevar \r\nEmpty=filled\r\n"
              "Ratio=2.5\r\nFlag=False\r\nAdded=7\r\n\r\n[Other]\nKey=changed\n"
              "Port= 8080x\n[New]\r\nBlank=\r\n");

    // A file that does not exist yet is created by the first write, relative to AppPath.
    m_files.WriteSVar("S", "K", QStringLiteral("v"), QStringLiteral("fresh.ini"));
    EXPECT_EQ(bytes(QStringLiteral("fresh.ini")), "[S]\r\nK=v\r\n");
    // Reading back through the absolute path, with lower-case names, finds the freshly written
    // key.
    EXPECT_EQ(m_files.GetSStr("s", "k", "", path(QStringLiteral("fresh.ini")), 255),
              QStringLiteral("v"));
}

} // namespace
