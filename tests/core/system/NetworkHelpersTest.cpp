/*
 * Tests appending one query item to a URL, including its encoding, and the latency probe. The
 * probe reports milliseconds through a callback for any server that answers, and -1 when the
 * request fails. Because the probe is asynchronous, the tests wait on the callback with
 * QTest::qWaitFor, serving requests from a QTcpServer on the loopback interface.
 */
#include "SystemTestSupport.h"

#include "core/system/NetworkHelpers.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

TEST(NetworkHelpersTest, AppendingQueryItem)
{
    struct Case {
        QString url;
        QString name;
        std::optional<QString> value;
        QString expected;
    };
    // A space becomes %20. "=", "&" and "+" inside a value are percent-encoded, while "/", "?" and
    // "@" stay literal. A nullopt value adds the bare name with no "=".
    const Case cases[] = {
        {QStringLiteral("https://api.example.com/login"), QStringLiteral("code"), QStringLiteral("abc"),
         QStringLiteral("https://api.example.com/login?code=abc")},
        {QStringLiteral("https://api.example.com/login?a=1"), QStringLiteral("b"), QStringLiteral("x y"),
         QStringLiteral("https://api.example.com/login?a=1&b=x%20y")},
        {QStringLiteral("https://h/p"), QStringLiteral("redirect"), QStringLiteral("/back?to=1"),
         QStringLiteral("https://h/p?redirect=/back?to%3D1")},
        // A value can never add items of its own, and "+" reaches the server as "+", not a space.
        {QStringLiteral("https://h/p"), QStringLiteral("email"), QStringLiteral("me+tag@x.org&admin=1"),
         QStringLiteral("https://h/p?email=me%2Btag@x.org%26admin%3D1")},
        {QStringLiteral("https://h/p"), QStringLiteral("flag"), std::nullopt, QStringLiteral("https://h/p?flag")},
    };
    for (const Case &c : cases) {
        const QUrl result = appendingQueryItem(QUrl(c.url), c.name, c.value);
        // Comparing the FullyEncoded form checks the exact text that goes on the wire.
        EXPECT_EQ(result.toString(QUrl::FullyEncoded), c.expected) << c.url.toStdString();
    }
}

TEST(NetworkHelpersTest, LatencyOfAnAnsweringServerEvenWithAnErrorStatus)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Each connection gets a 404 with an empty body, and the socket is then closed. A latency is
    // still expected, since any answer counts.
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        QTcpSocket *socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->readAll();
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
    });
    std::optional<double> latency;
    AppHelpers::testLatency(QStringLiteral("http://127.0.0.1:%1/ping").arg(server.serverPort()),
                            [&](double ms) { latency = ms; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latency.has_value(); }, 5000));
    EXPECT_GE(*latency, 0.0);
}

TEST(NetworkHelpersTest, FailuresGiveMinusOne)
{
    std::optional<double> empty;
    // An empty URL calls back before testLatency returns, so the value is checked with no waiting.
    AppHelpers::testLatency(QString(), [&](double ms) { empty = ms; });
    EXPECT_EQ(empty, std::optional<double>(-1)) << "an empty text fails at once";

    // Listening with the default port 0 lets the system pick a free port. Closing it right away
    // leaves a port where the connection is refused.
    QTcpServer probe; // find a port nobody listens on
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    std::optional<double> refused;
    AppHelpers::testLatency(QStringLiteral("http://127.0.0.1:%1/").arg(port), [&](double ms) { refused = ms; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.has_value(); }, 5000));
    EXPECT_EQ(*refused, -1);
    LogManager::shared().flush();
}
