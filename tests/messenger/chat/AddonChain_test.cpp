#include "messenger/chat/AddonChain.h"
#include "messenger/chat/AddonMessage.h"

#include <gtest/gtest.h>

#include <QStringList>

using telvora::AddonChain;
using telvora::AddonMessage;

TEST(AddonMessage, KindRestAndText) {
    struct Case {
        QString message;
        QString kind;
        QString rest;
        QString text;
    };
    const std::vector<Case> cases = {
        {"IRC|hello", "IRC", "hello", "hello"},
        {"MSG|$ACTION waves", "MSG", "$ACTION waves", "$ACTION waves"},
        {"MSG|a|b", "MSG", "a|b", "a|b"},
        {"MSG|", "MSG", "", ""},
        {"CON|Nick[DND]", "CON", "Nick[DND]", ""},
        {"QIT", "QIT", "", ""},
        {"###", "###", "", ""},
        {"msg|lower", "msg", "lower", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddonMessage::kind(c.message), c.kind) << c.message.toStdString();
        EXPECT_EQ(AddonMessage::rest(c.message), c.rest) << c.message.toStdString();
        EXPECT_EQ(AddonMessage::text(c.message), c.text) << c.message.toStdString();
    }
}

namespace {

// A chain whose window records what it shows and sends.
struct Window {
    AddonChain chain;
    QStringList shown;
    QStringList sent;
    QStringList malformed;
    QStringList log; // "panel:data" as each panel saw it

    Window() {
        chain.showAddonLine = [this](const QString& t) { shown << t; };
        chain.sendAsTyped = [this](const QString& t) { sent << t; };
        chain.malformed = [this](const QString& m) { malformed << m; };
    }
    int add(std::function<void(QString&)> behaviour = {}) {
        const int index = chain.panelCount();
        return chain.addPanel([this, index, behaviour](QString& d) {
            log << QString::number(index) + QLatin1Char(':') + d;
            if (behaviour)
                behaviour(d);
        });
    }
};

} // namespace

TEST(AddonChain, PanelsSeeOneDataInIndexOrder) {
    Window w;
    w.add([](QString& d) { d += QStringLiteral(" first"); });
    w.add([](QString& d) { d += QStringLiteral(" second"); });
    w.add();
    QString data = QStringLiteral("IRC|hi");
    w.chain.broadcast(data);
    EXPECT_EQ(w.log, (QStringList{"0:IRC|hi", "1:IRC|hi first", "2:IRC|hi first second"}));
    EXPECT_EQ(AddonMessage::text(data), QStringLiteral("hi first second"));
}

TEST(AddonChain, AddonMessagesShowSendOrRelayToTheOthers) {
    Window w;
    w.add();
    w.add([](QString& d) { d = QStringLiteral("changed by 1"); });
    w.add();

    w.chain.fromAddon(1, QStringLiteral("MSG|a line"));
    w.chain.fromAddon(0, QStringLiteral("IRC|$PM ^00"));
    EXPECT_EQ(w.shown, QStringList{"a line"});
    EXPECT_EQ(w.sent, QStringList{"$PM ^00"});
    EXPECT_TRUE(w.log.isEmpty());

    // Other kinds go to every other panel, one Data through them, never back to the sender.
    w.chain.fromAddon(2, QStringLiteral("XYZ|ping"));
    EXPECT_EQ(w.log, (QStringList{"0:XYZ|ping", "1:XYZ|ping"}));
    w.log.clear();
    w.chain.fromAddon(0, QStringLiteral("XYZ|ping"));
    EXPECT_EQ(w.log, (QStringList{"1:XYZ|ping", "2:changed by 1"}));

    // "MSG" or "IRC" without its "|" is neither shown nor sent.
    w.chain.fromAddon(0, QStringLiteral("MSG"));
    w.chain.fromAddon(0, QStringLiteral("IRC"));
    EXPECT_EQ(w.malformed, (QStringList{"MSG", "IRC"}));
    EXPECT_EQ(w.shown.size(), 1);
    EXPECT_EQ(w.sent.size(), 1);
}

TEST(AddonChain, AddonsAnsweringEachOtherStopAtTheDepthLimit) {
    Window w;
    // Each add-on answers every relayed message with one of its own: without a limit this
    // would recurse until the stack overflowed.
    w.add([&w](QString& d) { w.chain.fromAddon(0, d); });
    w.add([&w](QString& d) { w.chain.fromAddon(1, d); });
    w.chain.fromAddon(0, QStringLiteral("PNG|x"));
    EXPECT_EQ(w.log.size(), AddonChain::MaxDepth);
    EXPECT_EQ(w.chain.droppedForDepth(), 1);

    // The chain works normally afterwards.
    w.log.clear();
    Window fresh;
    fresh.add();
    QString data = QStringLiteral("MSG|ok");
    fresh.chain.broadcast(data);
    EXPECT_EQ(fresh.log, QStringList{"0:MSG|ok"});
    w.chain.fromAddon(0, QStringLiteral("MSG|still"));
    EXPECT_EQ(w.shown, QStringList{"still"});
}

TEST(AddonChain, AnAddonsOwnSentLineLoopingBackIsCut) {
    // An add-on that turns every line the user sends into a line "sent as typed", through a
    // window that passes such lines through its add-ons again.
    Window w;
    w.add([&w](QString& d) {
        if (AddonMessage::kind(d) == QLatin1String("MSG"))
            w.chain.fromAddon(0, QStringLiteral("IRC|") + AddonMessage::rest(d));
    });
    w.chain.sendAsTyped = [&w](const QString& t) {
        w.sent << t;
        QString again = QStringLiteral("MSG|") + t;
        w.chain.broadcast(again);
    };
    QString data = QStringLiteral("MSG|loop");
    w.chain.broadcast(data);
    EXPECT_EQ(w.sent.size(), AddonChain::MaxDepth / 2);
    EXPECT_EQ(w.chain.droppedForDepth(), 1);
}
