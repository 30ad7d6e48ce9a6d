#include "host/devforms/Module2.h"
#include "host/devforms/Module4.h"
#include "host/devforms/TraceRoute.h"
#include "host/devforms/ValuesFile.h"
#include "host/devforms/frmUser.h"
#include "platform/registry/HostRegistry.h"
#include "platform/registry/RegistryStore.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

using namespace ardovan;
using platform::HostRegistry;
using platform::RegistryStore;

namespace {

HostRegistry freshRegistry(const char* name) {
    auto store = RegistryStore::open(QString::fromUtf8(name));
    for (const QString& s : store->sections())
        store->removeSection(s);
    return HostRegistry(store);
}

QString thisHost() {
    char host[HOST_NAME_MAX + 1] = {};
    gethostname(host, sizeof(host) - 1);
    return QString::fromLocal8Bit(host);
}

} // namespace

TEST(DevFormsValuesFile, RoundTripKeepsMarkupCharactersAndOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Values.xml"));
    const ValuesFile::Fields fields = {
        {"FirstName", "Tom & <Jerry>"}, {"LastName", "a&<b"},   {"Street", ""},
        {"City", "Lindevar"},           {"State", "\"q\" 'x'"}, {"Zip", "12 34"}};
    ASSERT_TRUE(ValuesFile::save(path, fields));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("<Values><FirstName>Tom &amp; &lt;Jerry&gt;</FirstName>"));
    EXPECT_TRUE(bytes.endsWith("</Values>\r\n"));

    const ValuesFile::Document doc = ValuesFile::load(path);
    ASSERT_TRUE(doc.hasRoot);
    EXPECT_EQ(doc.children, fields);
    EXPECT_EQ(doc.child("LastName"), QStringLiteral("a&<b"));
    EXPECT_FALSE(doc.child("Street").isNull()); // present and empty is not missing
    EXPECT_TRUE(doc.child("Country").isNull());
}

TEST(DevFormsValuesFile, MissingBrokenOrRootlessFilesHaveNoRoot) {
    QTemporaryDir dir;
    EXPECT_FALSE(ValuesFile::load(dir.filePath(QStringLiteral("none.xml"))).hasRoot);
    const struct {
        const char* content;
        bool hasRoot;
    } cases[] = {
        {"", false},                                        // empty file
        {"<?xml version=\"1.0\"?>", false},                 // declaration only
        {"<Values><City>x</Values>", false},                // not well-formed
        {"<Other><City>Lindevar</City></Other>", true},     // any root counts
        {"<Values><City>a<b>c</b>d</City></Values>", true}, // nested text is the child's text
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("v.xml"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        EXPECT_EQ(ValuesFile::load(path).hasRoot, c.hasRoot) << c.content;
    }
    const QString path = dir.filePath(QStringLiteral("v.xml"));
    EXPECT_EQ(ValuesFile::load(path).child("City"), QStringLiteral("acd"));
}

TEST(DevFormsModule4, WritesReadsAndDeletesValues) {
    HostRegistry reg = freshRegistry("DevValues");
    const QString key = QStringLiteral("\\Software\\Test");
    // An empty value is stored as one blank.
    ASSERT_TRUE(Module4::WriteRegistryValue(reg, key, "Empty", ""));
    EXPECT_EQ(Module4::ReadRegistryValue(reg, key, "Empty"), QStringLiteral(" "));
    // Numbers written by the host come back as their decimal text.
    ASSERT_TRUE(reg.set(key, "Count", 42, HostRegistry::Number));
    EXPECT_EQ(Module4::ReadRegistryValue(reg, key, "Count"), QStringLiteral("42"));
    // Text is cut at its first NUL; a value too long for the buffer reads as "".
    ASSERT_TRUE(
        Module4::WriteRegistryValue(reg, key, "Nul", QStringLiteral("ab") + QChar(0) + "c"));
    EXPECT_EQ(Module4::ReadRegistryValue(reg, key, "Nul"), QStringLiteral("ab"));
    ASSERT_TRUE(Module4::WriteRegistryValue(reg, key, "Long", QString(1024, 'x')));
    EXPECT_EQ(Module4::ReadRegistryValue(reg, key, "Long"), QString());
    ASSERT_TRUE(Module4::WriteRegistryValue(reg, key, "Fits", QString(1023, 'x')));
    EXPECT_EQ(Module4::ReadRegistryValue(reg, key, "Fits").size(), 1023);
    // Missing values and keys read as "".
    EXPECT_EQ(Module4::ReadRegistryValue(reg, key, "Missing"), QString());
    EXPECT_EQ(Module4::ReadRegistryValue(reg, "\\No\\Such", "Empty"), QString());
    // Deleting tells whether there was something to delete.
    EXPECT_TRUE(Module4::DeleteRegistryValue(reg, key, "empty"));
    EXPECT_FALSE(Module4::DeleteRegistryValue(reg, key, "Empty"));
    EXPECT_EQ(Module4::ReadRegistryValue(reg, key, "Empty"), QString());
}

TEST(DevFormsModule4, EnumeratesSubkeysEachFollowedByCr) {
    HostRegistry reg = freshRegistry("DevKeys");
    ASSERT_TRUE(Module4::WriteRegistryValue(reg, "\\Plugins", "Count", "2"));
    ASSERT_TRUE(Module4::WriteRegistryValue(reg, "\\Plugins\\Beta", "Name", "b"));
    ASSERT_TRUE(Module4::WriteRegistryValue(reg, "\\Plugins\\Alpha", "Name", "a"));
    // A grandchild alone makes its parent a subkey; it is named once and no deeper key shows.
    ASSERT_TRUE(Module4::WriteRegistryValue(reg, "\\Plugins\\Alpha\\Deep", "Name", "d"));
    ASSERT_TRUE(Module4::WriteRegistryValue(reg, "\\PluginsOther", "Name", "o"));
    EXPECT_EQ(Module4::EnumRegistryKeys(reg, "\\Plugins"), QStringLiteral("Alpha\rBeta\r"));
    EXPECT_EQ(Module4::EnumRegistryKeys(reg, "\\plugins\\alpha"), QStringLiteral("Deep\r"));
    EXPECT_EQ(Module4::EnumRegistryKeys(reg, "\\Plugins\\Beta"), QString()); // no subkeys
    EXPECT_EQ(Module4::EnumRegistryKeys(reg, "\\Missing"), QString());
}

TEST(DevFormsModule4, ResourceCaptionsReplaceOnlyKnownNumbers) {
    QWidget form;
    form.setProperty("Tag", "101");
    auto* label = new QLabel(QStringLiteral("x"), &form);
    label->setProperty("Tag", "102");
    label->setToolTip(QStringLiteral("103"));
    auto* other = new QLabel(QStringLiteral("keep"), &form);
    other->setProperty("Tag", "999"); // not in the table
    other->setToolTip(QStringLiteral("not a number"));
    Module4::ApplyResourceCaptions(&form, {{101, "Caption"}, {102, "Label"}, {103, "Tip"}});
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Caption"));
    EXPECT_EQ(label->text(), QStringLiteral("Label"));
    EXPECT_EQ(label->toolTip(), QStringLiteral("Tip"));
    EXPECT_EQ(other->text(), QStringLiteral("keep"));
    EXPECT_EQ(other->toolTip(), QStringLiteral("not a number"));
    Module4::ApplyResourceCaptions(nullptr, {}); // nothing to do, nothing fails
}

TEST(DevFormsTraceRoute, PayloadSizeIsClampedTo32Through128) {
    const struct {
        const char* text;
        int size;
    } cases[] = {
        {"500", 128}, // above the range
        {"abc", 32},  // no number
        {"", 32},     // empty
        {"10", 32},   // below the range
        {"-5", 32},   // negative
        {"64", 64},   // inside
        {" 100 ", 100}, {"128", 128}, {"32", 32}, {"nan", 32}, {"1e9", 128},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TraceRoute::payloadSize(QString::fromUtf8(c.text)), c.size) << c.text;
}

TEST(DevFormsTraceRoute, HopsEndAtTheTargetOrARepeatedAddress) {
    using platform::net::EchoReply;
    auto reply = [](qint32 status, quint32 address, quint32 ms) {
        EchoReply r;
        r.status = status;
        r.address = address;
        r.roundTripMs = ms;
        return r;
    };
    EXPECT_EQ(TraceRoute::hopTime(0), QStringLiteral("<1 ms"));
    EXPECT_EQ(TraceRoute::hopTime(1200), QStringLiteral("1200 ms"));
    EXPECT_EQ(TraceRoute::hopTime(1201), QStringLiteral("*"));

    TraceRoute t;
    t.start(QStringLiteral("127.0.0.9"));
    bool done = true;
    t.nextTtl();
    // A router on the way: 127.0.0.2 (bytes read little-endian).
    EXPECT_EQ(t.hop(reply(11013, 0x0200007F, 3), &done),
              QStringLiteral("Hop #\t1\t3 ms\t127.0.0.2\n"));
    EXPECT_FALSE(done);
    t.nextTtl();
    EXPECT_EQ(t.hop(reply(0, 0x0900007F, 0), &done),
              QStringLiteral("Hop #\t2\t<1 ms\t127.0.0.9\n"));
    EXPECT_TRUE(done);

    // A hop without an answer keeps the last address: the trace ends there.
    t.start(QStringLiteral("127.0.0.9"));
    t.nextTtl();
    EXPECT_EQ(t.hop(reply(11010, 0, 2400), &done), QString());
    EXPECT_TRUE(done);
    t.start(QStringLiteral("127.0.0.9"));
    t.nextTtl();
    t.hop(reply(11013, 0x0200007F, 1), &done);
    t.nextTtl();
    EXPECT_EQ(t.hop(reply(11013, 0x0200007F, 1), &done),
              QStringLiteral("Hop #\t2\t1 ms\t127.0.0.2\n"));
    EXPECT_TRUE(done);
}

TEST(DevFormsTraceRoute, TargetsComeFromTheSettingsThenTheDefaults) {
    HostRegistry reg = freshRegistry("DevTrace");
    QTemporaryDir dir;
    EXPECT_EQ(TraceRoute::targets("127.0.0.5", reg, dir.path()),
              QStringList({"127.0.0.5", "127.0.0.1", "127.0.0.1"}));
    QFile f(dir.filePath("defaults.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Ardovan]\r\nTraceHost1=localhost\r\nTraceHost2=127.0.0.3\r\n");
    f.close();
    ASSERT_TRUE(reg.set("\\Ardovan", "Trace Host 2", "127.0.0.4", HostRegistry::Text));
    EXPECT_EQ(TraceRoute::targets("127.0.0.5", reg, dir.path()),
              QStringList({"127.0.0.5", "localhost", "127.0.0.4"}));
}

TEST(DevFormsAccountLookup, KnownAndUnknownNames) {
    QString domain = QStringLiteral("stale");
    EXPECT_TRUE(frmUser::ValidateUser(QStringLiteral("root"), &domain));
    EXPECT_EQ(domain, thisHost());
    const char* unknown[] = {"no-such-user-ardovan", "", "root\n", "root x"};
    for (const char* name : unknown) {
        domain = QStringLiteral("stale");
        EXPECT_FALSE(frmUser::ValidateUser(QString::fromUtf8(name), &domain)) << name;
        EXPECT_TRUE(domain.isEmpty()) << name;
    }
    // Another computer cannot be asked from here.
    EXPECT_FALSE(frmUser::ValidateUser(QStringLiteral("root"), &domain, QStringLiteral("other")));
    EXPECT_FALSE(frmUser::ValidateUser(QStringLiteral("ro") + QChar(0) + "ot", &domain));
}

TEST(DevFormsModule2, NamesAndAddresses) {
    testsupport::PromptRecorder prompts;
    EXPECT_EQ(Module2::LocalHostName(), thisHost());
    EXPECT_EQ(Module2::ResolveAddress(QStringLiteral("127.0.0.7")), QStringLiteral("127.0.0.7"));
    EXPECT_EQ(Module2::ResolveAddress(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Module2::ResolveAddress(QString()), QString());
    platform::net::EchoReply r;
    r.address = 0x0401A8C0; // 192.168.1.4 on the wire
    EXPECT_EQ(Module2::AddressText(r), QStringLiteral("192.168.1.4"));
    EXPECT_EQ(Module2::LoByte(0x0201), 1);
    EXPECT_EQ(Module2::HiByte(0x0201), 2);
    EXPECT_EQ(Module2::StringFromPointer("abc"), QStringLiteral("abc"));
    EXPECT_EQ(Module2::StringFromPointer(nullptr), QString());
    EXPECT_TRUE(prompts.asked().empty());
}
