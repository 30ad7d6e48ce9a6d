#include "host/core/EchoService.h"

#include <gtest/gtest.h>

#include <QTest>

#include <memory>

using ardovan::IcmpEchoService;

// An echo still out when the service goes is freed with it and never answers into a caller
// that is gone (the host's exit during a wireless probe).
TEST(IcmpEchoService, EchoesStillOutGoWithTheService) {
    auto service = std::make_unique<IcmpEchoService>();
    int answers = 0;
    service->startEcho(QStringLiteral("127.0.0.1"), QByteArrayLiteral("Ardovan"), 500,
                       [&](qint32) { ++answers; });
    service.reset();
    QTest::qWait(100);
    EXPECT_EQ(answers, 0);

    // While the service lives, the answer comes.
    IcmpEchoService kept;
    kept.startEcho(QStringLiteral("127.0.0.1"), QByteArrayLiteral("Ardovan"), 500,
                   [&](qint32) { ++answers; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answers == 1; }, 2000));
}
