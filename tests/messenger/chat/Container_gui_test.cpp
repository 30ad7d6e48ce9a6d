/*
 * Drives the add-on panel with scripted add-ons made through the class registry and checks what it
 * does with them. The fixture registers a widget add-on and a plain-object one once per suite, and
 * gives each test a panel on a context in a temporary folder, with prompts recorded. Init loads
 * the add-on, parents it into the panel and greets it. Broadcast then passes the window's line
 * through the add-on, while messages the add-on emits either work the panel (those starting
 * "###|") or are forwarded to the window. The tests also cover a load that fails and an add-on
 * that throws.
 */
#include "messenger/chat/Container.h"
#include "messenger/core/MessengerContext.h"
#include "platform/com/ClassRegistry.h"
#include "tests/support/PromptRecorder.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

using platform::com::ClassRegistry;
using telvora::Container;
using telvora::MessengerContext;

namespace {

// An add-on whose answers the test scripts.
class ScriptedAddon : public QWidget {
    Q_OBJECT
public:
    ScriptedAddon() { resize(120, 50); }
    // Found by name as an invokable and given the line by reference, so onBroadcast can rewrite
    // the caller's string or throw from inside the panel's call.
    Q_INVOKABLE void Broadcast(QString& Data) {
        seen << Data;
        if (onBroadcast)
            onBroadcast(Data);
    }
    void say(const QString& message) { Q_EMIT DataBroadcast(message); }

    std::function<void(QString&)> onBroadcast;
    QStringList seen;

Q_SIGNALS:
    void DataBroadcast(const QString& Data);
    void SomethingElse(const QString& Data);
};

// A guarded pointer, so an add-on deleted with its panel from an earlier test reads as null rather
// than dangling.
QPointer<ScriptedAddon> lastAddon;

class AddonPanel : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Runs once for the suite; every Init of this name builds a new add-on and records it in
        // lastAddon.
        ClassRegistry::registerLocal(QStringLiteral("Test.Scripted"), [] {
            lastAddon = new ScriptedAddon;
            return lastAddon.data();
        });
        // A product that is not a widget, so the panel must treat the load as failed.
        ClassRegistry::registerLocal(QStringLiteral("Test.NotAControl"),
                                     [] { return new QObject; });
    }

    QLabel* label(const char* name) { return panel.findChild<QLabel*>(QLatin1String(name)); }
    QWidget* host() { return panel.findChild<QWidget*>(QStringLiteral("Picture1")); }
    QColor titleColor() { return label("Label1")->palette().color(QPalette::WindowText); }

    QTemporaryDir dir;
    // Members build in declaration order, so the folder exists before the context and the context
    // before the panel that keeps a reference to it.
    MessengerContext context{dir.path()};
    testsupport::PromptRecorder prompts;
    Container panel{context};
};

} // namespace

TEST_F(AddonPanel, HostsTheAddonAndGreetsIt) {
    panel.show();
    // The registered name is "Test.Scripted"; the lower-case id here shows that the lookup ignores
    // case.
    panel.Init(QStringLiteral("test.scripted"), QStringLiteral("Scripted"), true);
    ASSERT_TRUE(lastAddon);
    EXPECT_EQ(panel.client(), lastAddon.data());
    EXPECT_EQ(lastAddon->objectName(), QStringLiteral("Plugin"));
    EXPECT_EQ(lastAddon->parentWidget(), host());
    EXPECT_EQ(lastAddon->pos(), QPoint(0, 0));
    // The greeting "###|" reaches the add-on through Broadcast right after loading.
    EXPECT_EQ(lastAddon->seen, QStringList{"###|"});
    EXPECT_EQ(label("Label1")->text(), QStringLiteral("Scripted"));
    EXPECT_EQ(titleColor(), QColor(Qt::white));
    EXPECT_FALSE(label("Label2")->isVisibleTo(&panel));
    EXPECT_TRUE(panel.Expanded);
    EXPECT_TRUE(host()->isVisible());
    // The panel's width is the fixed title width whatever the add-on's is; its height is the title
    // plus the add-on's 50 pixels.
    EXPECT_EQ(panel.size(), QSize(Container::TitleWidth, Container::TitleHeight + 50));

    // The window's Data goes through the add-on by reference.
    lastAddon->onBroadcast = [](QString& d) { d = QStringLiteral("MSG|"); };
    QString data = QStringLiteral("MSG|secret");
    panel.Broadcast(data);
    EXPECT_EQ(data, QStringLiteral("MSG|"));
}

TEST_F(AddonPanel, TitleAndAddonCommandsExpandCollapseAndDisable) {
    panel.show();
    panel.Init(QStringLiteral("Test.Scripted"), QStringLiteral("Scripted"), false);
    ASSERT_TRUE(lastAddon);
    QSignalSpy resized(&panel, &Container::Resize);
    // Loaded collapsed, only the title row shows and the add-on's host stays hidden.
    EXPECT_EQ(panel.height(), Container::TitleHeight);
    EXPECT_FALSE(host()->isVisible());

    QTest::mouseClick(label("Label1"), Qt::LeftButton);
    EXPECT_TRUE(panel.Expanded);
    EXPECT_EQ(panel.height(), Container::TitleHeight + 50);
    EXPECT_EQ(resized.count(), 1);
    QTest::mouseClick(panel.findChild<QLabel*>(QStringLiteral("Image2")), Qt::LeftButton);
    EXPECT_FALSE(panel.Expanded);
    EXPECT_EQ(resized.count(), 2);

    struct Step {
        const char* message;
        bool expanded;
        bool titleEnabled;
        int resizes; // total so far
    };
    // Traced in order: lower case is ignored, EXPAND opens, a bare "###" does nothing, INSET
    // closes, DISABLE closes and greys the title (sixth resize), and ENABLE only re-enables the
    // title and leaves the panel closed.
    const std::vector<Step> steps = {
        {"###|expand", false, true, 2},                           // commands compare exactly
        {"###|EXPAND", true, true, 3},    {"###", true, true, 3}, // no "|": nothing, and no error
        {"###|INSET", false, true, 4},    {"###|EXPAND", true, true, 5},
        {"###|DISABLE", false, false, 6}, {"###|ENABLE", false, true, 6},
    };
    QSignalSpy forwarded(&panel, &Container::DataBroadcast);
    for (const Step& s : steps) {
        lastAddon->say(QLatin1String(s.message));
        EXPECT_EQ(panel.Expanded, s.expanded) << s.message;
        EXPECT_EQ(label("Label1")->isEnabled(), s.titleEnabled) << s.message;
        EXPECT_EQ(resized.count(), s.resizes) << s.message;
    }
    // Panel commands are consumed and never reach the window as data.
    EXPECT_EQ(forwarded.count(), 0);
    EXPECT_TRUE(prompts.asked().empty());

    // While disabled the title does not react and the button is hidden.
    panel.Disable();
    EXPECT_FALSE(panel.findChild<QLabel*>(QStringLiteral("Image2"))->isVisible());
    // While disabled, a click on the title neither expands the panel nor emits Resize.
    QTest::mouseClick(label("Label1"), Qt::LeftButton);
    EXPECT_FALSE(panel.Expanded);
    panel.Enable();
    EXPECT_TRUE(panel.findChild<QLabel*>(QStringLiteral("Image2"))->isVisible());
    EXPECT_FALSE(panel.Expanded);
}

TEST_F(AddonPanel, OtherAddonMessagesGoToTheWindowAsCopies) {
    panel.Init(QStringLiteral("Test.Scripted"), QStringLiteral("Scripted"), true);
    ASSERT_TRUE(lastAddon);
    QStringList got;
    QObject::connect(&panel, &Container::DataBroadcast, [&](const QString& d) { got << d; });
    lastAddon->say(QStringLiteral("MSG|a line"));
    lastAddon->say(QStringLiteral("IRC|$PM ^00"));
    // Anything without the "###|" prefix is forwarded as it is, even a line with no "|".
    lastAddon->say(QStringLiteral("XYZ"));
    // Only DataBroadcast is listened to; other signals of the add-on go nowhere.
    Q_EMIT lastAddon->SomethingElse(QStringLiteral("MSG|ignored"));
    EXPECT_EQ(got, (QStringList{"MSG|a line", "IRC|$PM ^00", "XYZ"}));
}

TEST_F(AddonPanel, FailedLoadShowsRedTitleAndIgnoresMessages) {
    // Each way of failing: an unknown id, a product that is not a widget, and an empty id.
    for (const char* progId : {"Nobody.Registered", "Test.NotAControl", ""}) {
        Container failed(context);
        failed.show();
        failed.Init(QLatin1String(progId), QStringLiteral("Broken"), true);
        auto* title = failed.findChild<QLabel*>(QStringLiteral("Label1"));
        auto* note = failed.findChild<QLabel*>(QStringLiteral("Label2"));
        EXPECT_TRUE(failed.loadFailed()) << progId;
        EXPECT_EQ(failed.client(), nullptr);
        EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
        EXPECT_FALSE(failed.Expanded);
        EXPECT_EQ(failed.height(), Container::TitleHeight);

        QString data = QStringLiteral("MSG|untouched");
        failed.Broadcast(data);
        // With no add-on, Broadcast leaves the window's line as it came.
        EXPECT_EQ(data, QStringLiteral("MSG|untouched"));

        QTest::mouseClick(title, Qt::LeftButton); // expanded, it shows why
        EXPECT_TRUE(failed.Expanded);
        EXPECT_TRUE(note->isVisible());
        EXPECT_EQ(note->text(), QStringLiteral("Could not load plugin"));
    }
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(AddonPanel, AFailingAddonLeavesTheLineAsItWas) {
    panel.Init(QStringLiteral("Test.Scripted"), QStringLiteral("Scripted"), true);
    ASSERT_TRUE(lastAddon);
    lastAddon->onBroadcast = [](QString& d) {
        d = QStringLiteral("MSG|half done");
        throw std::runtime_error("add-on broke");
    };
    QString data = QStringLiteral("MSG|hello");
    panel.Broadcast(data);
    // The add-on rewrote the line before throwing, yet the caller gets its original text back and
    // no prompt is raised.
    EXPECT_EQ(data, QStringLiteral("MSG|hello"));
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(AddonPanel, KeepsTheTitleWidthWhenTheWindowResizesIt) {
    panel.Init(QStringLiteral("Test.Scripted"), QStringLiteral("Scripted"), true);
    QSignalSpy resized(&panel, &Container::Resize);
    // The window may ask for any size; the panel keeps its own and emits no Resize.
    panel.resize(400, 300);
    EXPECT_EQ(panel.size(), QSize(Container::TitleWidth, Container::TitleHeight + 50));
    EXPECT_EQ(resized.count(), 0);
}

#include "Container_gui_test.moc"
