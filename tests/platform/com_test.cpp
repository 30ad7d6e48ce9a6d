/*
 * Tests the component layer: calling members, reading properties and connecting signals of a
 * QObject by name through Qt's meta-object system, choosing among overloads, registering a plug-in
 * library with the regsvr tool and creating its class by ProgID, and handing a plug-in its hub. It
 * also covers the per-user class file and the machine-wide files found through XDG_DATA_DIRS.
 * Target and Overloaded are local QObjects with invokable members; the registry tests run the
 * built regsvr program and test plug-in, whose paths come from build-time macros, and unregister
 * what they registered.
 */
#include "platform/com/ClassRegistry.h"
#include "platform/com/Dispatch.h"
#include "platform/com/PartyInit.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

using platform::com::ClassRegistry;
namespace com = platform::com;
namespace hub = platform::hub;

namespace {

// Both paths are built from directories given as macros at build time.
const QString TestPluginPath = QStringLiteral(ARDOVAN_LIB_DIR "/ardovan_testplugin.so");
const QString Regsvr = QStringLiteral(ARDOVAN_BIN_DIR "/regsvr");

class Target : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Title READ title)
public:
    QString title() const { return QStringLiteral("A title"); }
    Q_INVOKABLE int Add(int a, int b) { return a + b; }
    Q_INVOKABLE QString Echo(const QVariant& v) { return v.toString(); }
    // Keeps the object it was handed, so a test can check that an object argument arrived as the
    // same pointer.
    Q_INVOKABLE void Take(QObject* o) { taken = o; }
    QObject* taken = nullptr;
Q_SIGNALS:
    void DataBroadcast(const QString& text, int n);
};

// Overloads declared so that the later one could take the other's arguments by conversion.
class Overloaded : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QString Kind(const QString&) { return QStringLiteral("text"); }
    Q_INVOKABLE QString Kind(int) { return QStringLiteral("number"); }
    Q_INVOKABLE QString Kind(const QVariant&, int) { return QStringLiteral("variant"); }
    Q_INVOKABLE QString Kind(double, int) { return QStringLiteral("double"); }
    // With a hub at address 10 and id 5 this gives 15.
    Q_INVOKABLE void Init(platform::Hub* hub, int id) { inited = hub->address() + id; }
    int inited = 0;
};

} // namespace

TEST(Dispatch, CallsMembersByNameAndFailsCleanlyOtherwise) {
    Target t;
    // "add" still finds Add, and the string "40" is converted to an int: 2 + 40 = 42.
    auto r = com::callByName(&t, "add", {2, QStringLiteral("40")});
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.value.toInt(), 42);
    EXPECT_EQ(com::callByName(&t, "Echo", {QStringLiteral("x")}).value.toString(),
              QStringLiteral("x"));
    // A missing member, too few arguments and a null object all give ok false rather than a crash.
    EXPECT_FALSE(com::callByName(&t, "Missing", {}).ok);
    EXPECT_FALSE(com::callByName(&t, "Add", {1}).ok); // wrong arity
    EXPECT_FALSE(com::callByName(nullptr, "Add", {1, 2}).ok);
    platform::Hub h;
    // objectArg wraps a QObject pointer so it can reach an object parameter.
    EXPECT_TRUE(com::callByName(&t, "Take", {com::objectArg(&h)}).ok);
    EXPECT_EQ(t.taken, &h);

    bool found = false;
    // "title" finds the property Title, and found is set; an unknown name clears it.
    EXPECT_EQ(com::propertyByName(&t, "title", &found).toString(), QStringLiteral("A title"));
    EXPECT_TRUE(found);
    com::propertyByName(&t, "Caption", &found);
    EXPECT_FALSE(found);

    QVariantList got;
    ASSERT_TRUE(com::connectByName(
        &t, "DataBroadcast", [&](const QVariantList& a) { got = a; }, &t));
    Q_EMIT t.DataBroadcast(QStringLiteral("MSG|hi"), 3);
    EXPECT_EQ(got, (QVariantList{QStringLiteral("MSG|hi"), 3}));
}

TEST(Dispatch, OverloadsGetTheMemberWrittenForTheArgumentsTypes) {
    Overloaded t;
    const struct {
        QVariantList args;
        const char* kind;
    } cases[] = {
        {{QStringLiteral("12")}, "text"},        {{12}, "number"},
        {{QStringLiteral("x"), 1}, "variant"},   {{2.5, 1}, "double"},
        {{QStringLiteral("2.5"), 1}, "variant"},
    };
    for (const auto& c : cases) {
        const auto r = com::callByName(&t, "Kind", c.args);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.value.toString(), QLatin1String(c.kind)) << c.kind;
    }
}

TEST(Dispatch, AValueThatIsNoObjectNeverReachesAnObjectParameter) {
    Overloaded t;
    // Neither a string nor an int reaches the Hub pointer parameter, and inited stays 0.
    EXPECT_FALSE(com::callByName(&t, "Init", {QStringLiteral("hub"), 5}).ok);
    EXPECT_FALSE(com::callByName(&t, "Init", {7, 5}).ok);
    EXPECT_EQ(t.inited, 0);
    platform::Hub h;
    h.setAddress(10);
    ASSERT_TRUE(com::callByName(&t, "Init", {com::objectArg(&h), 5}).ok);
    EXPECT_EQ(t.inited, 15);
}

TEST(ClassRegistry, RegisterCreateInitAndUnregisterThroughRegsvr) {
    ASSERT_TRUE(QFile::exists(TestPluginPath));
    // regsvr with /s registers the plug-in; the lookup below uses a lower-case name.
    ASSERT_EQ(QProcess::execute(Regsvr, {QStringLiteral("/s"), TestPluginPath}), 0);
    EXPECT_FALSE(ClassRegistry::libraryFor(QStringLiteral("ardovan.testplugin")).isEmpty());

    QString error;
    QObject* plugin = ClassRegistry::createObject(QStringLiteral("Ardovan.TestPlugin"), &error);
    ASSERT_NE(plugin, nullptr) << error.toStdString();

    // The host's side of the bus and the plug-in's, across the library boundary.
    platform::Hub core;
    core.setAddress(hub::HubAddressCore);
    QStringList menu;
    // Collects each menu-add message sent to the core as its first parameter followed by the
    // sender's id.
    QObject::connect(&core, &platform::Hub::MessageBroadcasted, [&](platform::HubMessage& m) {
        if (m.MsgID == hub::HubMenuAdd && m.DstID == hub::HubAddressCore)
            menu << platform::hubParam(m.Parameters, 0).toString() + QString::number(m.SrcID);
    });
    // Gives the plug-in a hub with id 5, parented to the plug-in object.
    platform::Hub* given = com::initParty(plugin, 5, &error);
    ASSERT_NE(given, nullptr) << error.toStdString();
    EXPECT_EQ(given->parent(), plugin);
    core.broadcast(hub::HubMenuRequest, hub::HubAddressCore, hub::HubAddressAll,
                   QStringLiteral("Core"));
    // The plug-in answers the menu request from its hub, id 5, so the entry reads "Test item5".
    EXPECT_EQ(menu, QStringList{QStringLiteral("Test item5")});
    EXPECT_EQ(com::callByName(plugin, "hubId").value.toInt(), 5);

    const int hubsBefore = platform::Hub::liveCount();
    // The hub is the plug-in's child, so the live count drops by one.
    delete plugin; // its hub goes with it
    EXPECT_EQ(platform::Hub::liveCount(), hubsBefore - 1);

    // With /u regsvr unregisters; after that neither lookup nor creation finds the class, and
    // creation fills in an error.
    ASSERT_EQ(
        QProcess::execute(Regsvr, {QStringLiteral("/s"), QStringLiteral("/u"), TestPluginPath}), 0);
    EXPECT_TRUE(ClassRegistry::libraryFor(QStringLiteral("Ardovan.TestPlugin")).isEmpty());
    EXPECT_EQ(ClassRegistry::createObject(QStringLiteral("Ardovan.TestPlugin"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST(ClassRegistry, RefusesFilesThatAreNoComponentLibraries) {
    EXPECT_NE(
        QProcess::execute(Regsvr, {QStringLiteral("/s"), QStringLiteral("/nonexistent/lib.so")}),
        0);
    // The regsvr program itself is a file that is not a component library.
    const QString notALib = QStringLiteral(ARDOVAN_BIN_DIR "/regsvr");
    auto r = ClassRegistry::registerServer(notALib);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(ClassRegistry::createObject(QStringLiteral("No.Such.Class")) == nullptr);
}

TEST(ClassRegistry, AClassFileThatCannotBeReadIsNeverWrittenOver) {
    ASSERT_TRUE(ClassRegistry::registerServer(TestPluginPath).ok);
    QFile file(ClassRegistry::registryFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    // Half of a valid class file, which no longer parses.
    const QByteArray damaged = good.left(good.size() / 2);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
    file.close();

    // Registering and unregistering both fail on the damaged file, and its bytes are left as they
    // were.
    EXPECT_NE(QProcess::execute(Regsvr, {QStringLiteral("/s"), TestPluginPath}), 0);
    EXPECT_NE(
        QProcess::execute(Regsvr, {QStringLiteral("/s"), QStringLiteral("/u"), TestPluginPath}), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), damaged);
    file.close();

    // The good file is put back first so the cleanup unregister can succeed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(good);
    file.close();
    EXPECT_TRUE(ClassRegistry::unregisterServer(TestPluginPath).ok);
}

// The machine-wide registries an installation writes: consulted after the user's, in the order
// of $XDG_DATA_DIRS, never written.
class MachineClassRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is kept so TearDown can restore it; the new list is the first folder, a
        // relative entry and the second folder.
        saved = qgetenv("XDG_DATA_DIRS");
        ASSERT_TRUE(first.isValid() && second.isValid());
        // A relative entry is invalid and must be passed over.
        qputenv(
            "XDG_DATA_DIRS",
            QFile::encodeName(first.path() + QStringLiteral(":relative/share:") + second.path()));
    }
    void TearDown() override {
        qputenv("XDG_DATA_DIRS", saved);
        ClassRegistry::unregisterServer(TestPluginPath);
    }
    // Writes the content to the registry file under the folder's ardovan directory.
    static void write(const QTemporaryDir& dir, const QByteArray& content) {
        QDir().mkpath(dir.path() + QStringLiteral("/ardovan"));
        QFile f(dir.path() + QStringLiteral("/ardovan/classes.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // One class record mapping the class name to a ProgID and the given library path.
    static QByteArray entry(const QString& library) {
        return R"({"classes": {"ardovan.testplugin": {"progId": "Ardovan.TestPlugin", "library": ")" +
               library.toUtf8() + R"("}}})";
    }

    QByteArray saved;
    QTemporaryDir first;
    QTemporaryDir second;
};

TEST_F(MachineClassRegistry, ComesAfterTheUsersAndResolvesPathsFromItsFolder) {
    // The relative entry is dropped and the two files keep the order of the variable.
    EXPECT_EQ(ClassRegistry::machineRegistryFiles(),
              (QStringList{first.path() + QStringLiteral("/ardovan/classes.json"),
                           second.path() + QStringLiteral("/ardovan/classes.json")}));

    // A damaged file in the first folder registers nothing; the second one's relative path is
    // taken from its own folder.
    write(first, "{\"classes\": ");
    const QString relative =
        QDir(second.path() + QStringLiteral("/ardovan")).relativeFilePath(TestPluginPath);
    // The path climbs out of the registry folder, so resolving it against the wrong folder would
    // fail.
    ASSERT_TRUE(relative.startsWith(QStringLiteral("../")));
    write(second, entry(relative));
    // The class name is matched without regard to case.
    EXPECT_EQ(QFileInfo(ClassRegistry::libraryFor(QStringLiteral("ardovan.TESTPLUGIN")))
                  .canonicalFilePath(),
              QFileInfo(TestPluginPath).canonicalFilePath());
    QString error;
    QObject* plugin = ClassRegistry::createObject(QStringLiteral("Ardovan.TestPlugin"), &error);
    ASSERT_NE(plugin, nullptr) << error.toStdString();
    delete plugin;

    // The first readable folder wins over later ones.
    write(first, entry(QStringLiteral("/opt/first/testplugin.so")));
    EXPECT_EQ(ClassRegistry::libraryFor(QStringLiteral("Ardovan.TestPlugin")),
              QStringLiteral("/opt/first/testplugin.so"));

    // The user's own registration wins, and only the user's file is written.
    ASSERT_TRUE(ClassRegistry::registerServer(TestPluginPath).ok);
    EXPECT_EQ(ClassRegistry::libraryFor(QStringLiteral("Ardovan.TestPlugin")),
              QFileInfo(TestPluginPath).canonicalFilePath());
    ASSERT_TRUE(ClassRegistry::unregisterServer(TestPluginPath).ok);
    EXPECT_EQ(ClassRegistry::libraryFor(QStringLiteral("Ardovan.TestPlugin")),
              QStringLiteral("/opt/first/testplugin.so"));
    QFile machine(first.path() + QStringLiteral("/ardovan/classes.json"));
    ASSERT_TRUE(machine.open(QIODevice::ReadOnly));
    EXPECT_EQ(machine.readAll(), entry(QStringLiteral("/opt/first/testplugin.so")));
}

TEST(ClassRegistry, InitFailureIsReportedAndTheHubIsDropped) {
    // Registers a factory under a ProgID without any library; the lookup below is in lower case.
    ClassRegistry::registerLocal(QStringLiteral("Local.Thing"), [] { return new QObject; });
    QObject* o = ClassRegistry::createObject(QStringLiteral("local.thing"));
    ASSERT_NE(o, nullptr);
    const int before = platform::Hub::liveCount();
    QString error;
    // initParty fails on an object without Init, fills in an error and leaves no hub alive.
    EXPECT_EQ(com::initParty(o, 1, &error), nullptr); // a plain QObject has no Init
    EXPECT_EQ(platform::Hub::liveCount(), before);
    EXPECT_FALSE(error.isEmpty());
    delete o;
    ClassRegistry::unregisterLocal(QStringLiteral("Local.Thing"));
}

#include "com_test.moc"
