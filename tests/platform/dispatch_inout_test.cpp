/*
 * Exercises callByNameInOut, callByName and connectByName on a QObject whose invokable members
 * take non-const references and whose signal carries a QString reference. The in-out call writes
 * changed arguments back into the caller's list, and the connection hands signal arguments over as
 * a QVariantList.
 */
#include "platform/com/Dispatch.h"

#include <gtest/gtest.h>

namespace com = platform::com;

namespace {

class InOut : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void Broadcast(QString& Data) { Data = QStringLiteral("MSG|") + Data; }
    Q_INVOKABLE void Both(QVariant& v, int& n, const QString& fixed) {
        v = fixed + v.toString();
        n += 1;
    }
Q_SIGNALS:
    void DataBroadcast(QString& Data);
};

} // namespace

TEST(Dispatch, InOutArgumentsComeBackChanged) {
    InOut t;
    QVariantList args{QStringLiteral("hi")};
    // The lowercase name still finds Broadcast, so the name lookup here ignores case.
    ASSERT_TRUE(com::callByNameInOut(&t, "broadcast", args).ok);
    EXPECT_EQ(args.at(0).toString(), QStringLiteral("MSG|hi"));

    QVariantList three{QStringLiteral("b"), 41, QStringLiteral("a")};
    ASSERT_TRUE(com::callByNameInOut(&t, "Both", three).ok);
    // Only reference parameters come back changed: "b" becomes "a" + "b", 41 becomes 42, and the
    // const QString stays "a".
    EXPECT_EQ(three, (QVariantList{QStringLiteral("ab"), 42, QStringLiteral("a")}));

    // The plain call takes such members too, and leaves the caller's list alone.
    const QVariantList fixed{QStringLiteral("x")};
    EXPECT_TRUE(com::callByName(&t, "Broadcast", fixed).ok);
    EXPECT_EQ(fixed.at(0).toString(), QStringLiteral("x"));

    QVariantList wrong{1, 2};
    // Two arguments for a one-parameter member fail the call, and the list is left as it was.
    EXPECT_FALSE(com::callByNameInOut(&t, "Broadcast", wrong).ok);
    EXPECT_EQ(wrong, (QVariantList{1, 2}));
}

TEST(Dispatch, SignalsWithReferenceParametersArriveAsValues) {
    InOut t;
    QVariantList got;
    ASSERT_TRUE(com::connectByName(
        &t, "databroadcast", [&](const QVariantList& a) { got = a; }, &t));
    QString data = QStringLiteral("###|EXPAND");
    Q_EMIT t.DataBroadcast(data);
    EXPECT_EQ(got, QVariantList{QStringLiteral("###|EXPAND")});
}

#include "dispatch_inout_test.moc"
