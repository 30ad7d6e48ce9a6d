/*
 * Drives the developer forms as real widgets: Form1, frmUser, frmTracert, arLookUp, frmPing and
 * frmWNETStatus. Each test builds a window through the fixture, presses its buttons and checks the
 * boxes, labels and lists it fills. Tests that need an ICMP socket or a hosts-file entry skip
 * themselves when the machine lacks one. The asynchronous trace is awaited through its
 * traceFinished signal. The last test saves a PNG of each window, but only when a screenshot
 * folder is named in the environment.
 */
#include "host/devforms/Form1.h"
#include "host/devforms/Module2.h"
#include "host/devforms/arLookUp.h"
#include "host/devforms/frmPing.h"
#include "host/devforms/frmTest.h"
#include "host/devforms/frmTracert.h"
#include "host/devforms/frmUser.h"
#include "host/devforms/frmWNETStatus.h"
#include "host/core/EchoService.h"
#include "platform/net/IcmpEcho.h"
#include "tests/support/PromptRecorder.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace ardovan;

namespace {

class DevForms : public ::testing::Test {
protected:
    // win is a QPointer, so it is null once the window has been deleted and this delete does
    // nothing; only the last window passed to keep is removed here.
    void TearDown() override { delete win.data(); }
    // Shows the window and makes it the one TearDown deletes, replacing any earlier window, which
    // the test must then delete itself.
    template <class W> W* keep(W* w) {
        win = w;
        w->show();
        return w;
    }
    QTemporaryDir dir;
    QPointer<QWidget> win;
    // Held for the whole test, so a test can check through asked() that no box was raised.
    testsupport::PromptRecorder prompts;
};

} // namespace

TEST_F(DevForms, Form1LeavesTheBoxesWithoutAFileAndWritesAllSixOnClose) {
    auto* w = keep(new Form1(dir.path()));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Form1"));
    EXPECT_TRUE(w->txtFirstName()->text().isEmpty());
    // The values file sits directly in the folder given to the constructor.
    EXPECT_EQ(w->valuesPath(), dir.filePath(QStringLiteral("Values.xml")));
    w->txtFirstName()->setText(QStringLiteral("Tom & <Jerry>"));
    w->txtZip()->setText(QStringLiteral("4711"));
    w->close();
    QFile f(dir.filePath(QStringLiteral("Values.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Closing writes an XML declaration and then all six children on one line in a fixed order,
    // with CRLF endings. &, < and > in a value are escaped, and an empty box still gets its
    // element.
    EXPECT_EQ(f.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Values>"
                                      "<FirstName>Tom &amp; &lt;Jerry&gt;</FirstName>"
                                      "<LastName></LastName><Street></Street><City></City>"
                                      "<State></State><Zip>4711</Zip></Values>\r\n"));

    // The next window reads them back; a child the file lacks shows "???".
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("<Values><FirstName>a&amp;&lt;b</FirstName><City>Lindevar</City></Values>");
    f.close();
    // The trailing slash must not change which file is found. Because keep now tracks this window,
    // w is deleted by hand below.
    auto* again = keep(new Form1(dir.path() + QStringLiteral("/")));
    // Entities in the file are decoded back into plain text.
    EXPECT_EQ(again->txtFirstName()->text(), QStringLiteral("a&<b"));
    EXPECT_EQ(again->txtCity()->text(), QStringLiteral("Lindevar"));
    EXPECT_EQ(again->txtStreet()->text(), QStringLiteral("???"));
    delete w;
}

TEST_F(DevForms, UserValidationNamesTheDomainOfAKnownAccount) {
    auto* w = keep(new frmUser);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("user validation"));
    w->Text1()->setText(QStringLiteral("root"));
    w->Command1()->click();
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("User has been validated."));
    // For a known account, the second label shows the local host name as its domain; an unknown
    // account clears it.
    EXPECT_EQ(w->Label2()->text(), Module2::LocalHostName());
    w->Text1()->setText(QStringLiteral("no-such-user-ardovan"));
    w->Command1()->click();
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("User not found."));
    EXPECT_TRUE(w->Label2()->text().isEmpty());
}

TEST_F(DevForms, TraceToLoopbackEndsAtTheFirstHop) {
    // Both trace tests need an ICMP echo socket; without one the test is skipped rather than
    // failed.
    if (!platform::net::IcmpEcho::canOpen())
        GTEST_SKIP() << "no ICMP socket can be opened here (neither datagram nor raw)";
    // Of the three targets offered, the second becomes the current entry.
    auto* w = keep(new frmTracert({"127.0.0.5", "127.0.0.1", "localhost"}));
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" - Form1")));
    EXPECT_EQ(w->Combo1()->currentText(), QStringLiteral("127.0.0.1"));
    // Payload size box: the 500 typed here comes out as 128, and the text abc below comes out as
    // 32.
    w->Text3()->setText(QStringLiteral("500"));
    // The spy is set up before the click because the trace ends later, from the event loop; each
    // wait below catches one traceFinished.
    QSignalSpy finished(w, &frmTracert::traceFinished);
    w->Command1()->click();
    // The window is free while the echo is out.
    EXPECT_FALSE(w->Command1()->isEnabled());
    EXPECT_EQ(w->Command1()->text(), QStringLiteral("in progress..."));
    EXPECT_TRUE(w->tracing());
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(w->payloadSize(), 128);
    // A loopback target answers at the first hop, so the hop box shows 1 and the list holds a
    // single hop.
    EXPECT_EQ(w->Text1()->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(w->Text2()->text(), QStringLiteral("1"));
    EXPECT_EQ(w->List1()->count(), 1);
    const QString out = w->Text4()->toPlainText();
    EXPECT_TRUE(out.startsWith(QStringLiteral("Tracing Route to 127.0.0.1:\n\nHop #\t1\t")))
        << qPrintable(out);
    EXPECT_TRUE(out.endsWith(QStringLiteral("\t127.0.0.1\n\nTrace Route Complete")))
        << qPrintable(out);
    EXPECT_TRUE(w->Command1()->isEnabled());
    EXPECT_EQ(w->Command1()->text(), QStringLiteral("tracert"));
    EXPECT_TRUE(prompts.asked().empty());

    // A name is looked up first; a target that cannot be resolved ends at once.
    w->Combo1()->setEditText(QStringLiteral("localhost"));
    w->Text3()->setText(QStringLiteral("abc"));
    w->Command1()->click();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(w->payloadSize(), 32);
    EXPECT_TRUE(w->Text4()->toPlainText().startsWith("Tracing Route to localhost:\n\nHop #\t1\t"));
    // A name that cannot be resolved gives the heading and the closing line with no hop line
    // between them.
    w->Combo1()->setEditText(QStringLiteral("no such host!"));
    w->Command1()->click();
    ASSERT_TRUE(finished.wait(5000));
    EXPECT_EQ(w->Text4()->toPlainText(),
              QStringLiteral("Tracing Route to no such host!:\n\n\nTrace Route Complete"));
}

TEST_F(DevForms, LookUpShowsTheHostNameAndAddress) {
    auto* w = keep(new arLookUp);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("AR LookUp"));
    const QString host = Module2::LocalHostName();
    // The address comes from the name service; only a name the hosts file knows keeps the
    // lookup on this computer.
    QFile hosts(QStringLiteral("/etc/hosts"));
    // The pattern needs whitespace before the escaped name and whitespace or the end of a line
    // after it, so a longer name that merely contains the host name does not count.
    if (!hosts.open(QIODevice::ReadOnly) ||
        !QString::fromUtf8(hosts.readAll())
             .contains(QRegularExpression(QStringLiteral("\\s") + QRegularExpression::escape(host) +
                                          QStringLiteral("(\\s|$)"))))
        GTEST_SKIP() << "the host name is not in /etc/hosts";
    w->Command1()->click();
    EXPECT_EQ(w->Text1()->text(), host);
    // The address box must match Module2's own lookup of the same name and must not be empty.
    EXPECT_EQ(w->Text2()->text(), Module2::ResolveAddress(host));
    EXPECT_FALSE(w->Text2()->text().isEmpty());
    EXPECT_TRUE(prompts.asked().empty());
}

TEST_F(DevForms, PingWindowIsASketch) {
    auto* w = keep(new frmPing);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Ping"));
    w->address()->setText(QStringLiteral("127.0.0.1"));
    w->pingButton()->click();
    // Clicking the ping button leaves the status label empty.
    EXPECT_TRUE(w->status()->text().isEmpty());
}

TEST_F(DevForms, AccessPointStatusPingsEveryTableEntryOnce) {
    if (!platform::net::IcmpEcho::canOpen())
        GTEST_SKIP() << "no ICMP socket can be opened here (neither datagram nor raw)";
    QFile table(dir.filePath(QStringLiteral("accesspoints.lst")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // The first entry is expected to show True in its up column and the second, whose address is
    // not an address, False; the line starting with ';' is a comment.
    table.write("; test table\r\nHarbour-01|Old Harbour|127.0.1.1|M. Aresti\r\n"
                "Nowhere-02|Nowhere|not-an-address|Nobody\r\n");
    table.close();
    IcmpEchoService echo;
    auto* w = keep(new frmWNETStatus(echo, dir.path()));
    EXPECT_EQ(w->windowTitle(),
              QStringLiteral("Interconnected Wireless Access Points in Lindevar"));
    EXPECT_EQ(w->Label1()->text(), QStringLiteral("AP's found:"));
    QTreeWidget* list = w->ListView1();
    EXPECT_TRUE(list->isVisible());
    // There are five columns: name, location, a column left blank here, the up state and the
    // owner, as the first row shows.
    ASSERT_EQ(list->columnCount(), 5);
    EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("Up & linked?"));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    const QStringList first = {list->topLevelItem(0)->text(0), list->topLevelItem(0)->text(1),
                               list->topLevelItem(0)->text(2), list->topLevelItem(0)->text(3),
                               list->topLevelItem(0)->text(4)};
    EXPECT_EQ(first, QStringList({"Harbour-01", "Old Harbour", "", "True", "M. Aresti"}));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("False"));

    // Without a table the list is empty.
    QTemporaryDir empty;
    // This window is not passed to keep, so it is deleted by hand; the empty folder has no table
    // file.
    auto* none = new frmWNETStatus(echo, empty.path());
    EXPECT_EQ(none->ListView1()->topLevelItemCount(), 0);
    delete none;
}

TEST_F(DevForms, Screenshot) {
    // Screenshots are written only when this variable names a folder; otherwise the test is
    // skipped.
    const QString shots = qEnvironmentVariable("ARDOVAN_SCREENSHOT_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "ARDOVAN_SCREENSHOT_DIR not set";
    QFile values(dir.filePath(QStringLiteral("Values.xml")));
    ASSERT_TRUE(values.open(QIODevice::WriteOnly));
    values.write("<Values><FirstName>Maria</FirstName><LastName>Aresti</LastName>"
                 "<Street>Pier 3</Street><City>Lindevar</City><State>LV</State>"
                 "<Zip>4711</Zip></Values>");
    values.close();
    // Shows the widget, waits 100 ms so it gets painted, saves its image under the given name and
    // deletes it. None of these windows reach TearDown.
    auto grab = [&](QWidget* w, const char* name) {
        w->show();
        QTest::qWait(100);
        EXPECT_TRUE(w->grab().save(shots + QStringLiteral("/") + QLatin1String(name)));
        delete w;
    };
    grab(new Form1(dir.path()), "devforms-values.png");
    auto* user = new frmUser;
    user->Text1()->setText(QStringLiteral("root"));
    // The click handler is called directly, filling the labels before the grab.
    user->Command1_Click();
    grab(user, "devforms-user.png");
    auto* lookUp = new arLookUp;
    lookUp->Text1()->setText(QStringLiteral("vm"));
    lookUp->Text2()->setText(QStringLiteral("127.0.0.1"));
    grab(lookUp, "devforms-lookup.png");
    grab(new frmPing, "devforms-ping.png");
    // The settings file named here does not exist; the window is only shown with typed text and
    // never clicked.
    auto* login = new frmTest(dir.filePath(QStringLiteral("none.ini")));
    login->txtUsername()->setText(QStringLiteral("maria"));
    login->txtPassword()->setText(QStringLiteral("right"));
    grab(login, "devforms-login.png");
    if (platform::net::IcmpEcho::canOpen()) {
        auto* trace = new frmTracert({"127.0.0.5", "127.0.0.1", "localhost"});
        QSignalSpy finished(trace, &frmTracert::traceFinished);
        trace->Command1()->click();
        // The trace finishes before the grab, so the picture shows its output.
        EXPECT_TRUE(finished.wait(5000));
        grab(trace, "devforms-trace.png");
        // The access point window reads the shipped table copied into the test folder.
        QFile::copy(QStringLiteral(ARDOVAN_SOURCE_DIR "/resources/accesspoints.lst"),
                    dir.filePath(QStringLiteral("accesspoints.lst")));
        IcmpEchoService echo;
        grab(new frmWNETStatus(echo, dir.path()), "devforms-access-points.png");
    }
}
