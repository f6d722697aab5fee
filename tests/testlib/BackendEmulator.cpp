/*
 * Runs the backend emulator script under python3 as a child process and learns its backend URL and
 * server list from the lines it prints while starting. Afterwards the tests talk to it in two
 * ways: reading the JSON-lines journal it writes into a temporary directory, and sending HTTP
 * control requests. start and the destructor both call stop first, so a second start replaces the
 * running process. The URL-based calls need a successful start.
 */
#include "testlib/BackendEmulator.h"

#include "testlib/TestEnvironment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <QTimer>

BackendEmulator::BackendEmulator() = default;

BackendEmulator::~BackendEmulator()
{
    stop();
}

QString BackendEmulator::journalPath() const
{
    // Empty before the first start; afterwards the path lies in the directory of the latest start.
    return m_dir ? m_dir->filePath(QStringLiteral("journal.jsonl")) : QString();
}

bool BackendEmulator::start(const QStringList &arguments)
{
    stop();
    m_failure.clear();
    m_servers.clear();
    // Each start makes a new temporary directory; resetting the pointer discards the previous one.
    m_dir = std::make_unique<QTemporaryDir>();
    const QString script = TestEnvironment::sharedDir() + QStringLiteral("/backend-emulator/ordella_backend.py");
    if (!QFile::exists(script)) {
        m_failure = QStringLiteral("no emulator at ") + script;
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // stderr goes to a file so it can be quoted in the failure text.
    m_process->setStandardErrorFile(m_dir->filePath(QStringLiteral("stderr.txt")));
    // Port 0 lets the emulator pick free ports; the actual URLs come back on stdout.
    QStringList all{script,        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--journal"),
                    journalPath(), QStringLiteral("--quiet")};
    all += arguments;
    m_process->start(QStringLiteral("python3"), all);
    if (!m_process->waitForStarted(10000)) {
        m_failure = QStringLiteral("python3 did not start: ") + m_process->errorString();
        return false;
    }
    const QDeadlineTimer deadline(60000); // a loaded machine needs seconds for python to start
    QByteArray pending;
    while (!deadline.hasExpired()) {
        // Waits for more output only when no whole line is buffered; leaves the loop once the wait
        // fails or the deadline is used up.
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (m_process->canReadLine()) {
            const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
            // Lines are space-separated words: "backend <url>", "<role> <name> <url> [state]", or
            // "ready".
            const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
            if (line == QLatin1String("ready"))
                return m_backendUrl.isValid();
            if (parts.size() >= 2 && parts[0] == QLatin1String("backend"))
                m_backendUrl = QUrl(parts[1]);
            else if (parts.size() >= 3 &&
                     (parts[0] == QLatin1String("transcription") || parts[0] == QLatin1String("ai")))
                m_servers.append(Server{parts[0], parts[1], QUrl(parts[2]),
                                        parts.size() < 4 || parts[3] == QLatin1String("online")});
        }
    }
    QFile errors(m_dir->filePath(QStringLiteral("stderr.txt")));
    errors.open(QIODevice::ReadOnly);
    // The failure text carries everything the emulator wrote to stderr.
    m_failure = QStringLiteral("the emulator did not get ready: ") + QString::fromUtf8(errors.readAll());
    return false;
}

void BackendEmulator::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Asks the process to end first and kills it only if it has not finished within 10 s.
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}

QList<QJsonObject> BackendEmulator::journal() const
{
    QList<QJsonObject> entries;
    QFile file(journalPath());
    // No journal file yet gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        // Lines that do not parse as a JSON object are skipped.
        if (document.isObject())
            entries.append(document.object());
    }
    return entries;
}

QList<QJsonObject> BackendEmulator::journal(const QString &endpoint) const
{
    QList<QJsonObject> entries;
    for (const QJsonObject &entry : journal()) {
        if (entry.value(u"endpoint").toString() == endpoint)
            entries.append(entry);
    }
    return entries;
}

bool BackendEmulator::waitForJournal(const QString &endpoint, int count, int timeoutMs) const
{
    // Each poll rereads and filters the whole journal file.
    return QTest::qWaitFor([&] { return journal(endpoint).size() >= count; }, timeoutMs);
}

QJsonObject BackendEmulator::request(const QByteArray &method, const QString &path, const QJsonObject &body) const
{
    QNetworkAccessManager network;
    QUrl url = m_backendUrl;
    url.setPath(QStringLiteral("/_emulator/") + path);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Only "GET" sends a GET; any other method posts the body as compact JSON.
    QNetworkReply *reply = method == "GET" ? network.get(request)
                                           : network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop ends when the reply finishes or after 10 s at most; an unfinished or non-object
    // reply yields an empty object.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll());
    reply->deleteLater();
    return document.isObject() ? document.object() : QJsonObject();
}

QJsonObject BackendEmulator::control(const QString &path, const QJsonObject &body) const
{
    return request("POST", path, body);
}

QJsonObject BackendEmulator::info() const
{
    return request("GET", QStringLiteral("info"), {});
}

bool BackendEmulator::setFault(const QString &server, const QString &fault) const
{
    QJsonObject body{{QStringLiteral("server"), server}};
    // An empty fault text is sent as JSON null.
    body.insert(QStringLiteral("fault"), fault.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(fault));
    // Success means the emulator answered with a non-empty object.
    return !control(QStringLiteral("fault"), body).isEmpty();
}

bool BackendEmulator::clickLink(const QString &uuid) const
{
    QJsonObject body;
    // Without a uuid the body is sent empty.
    if (!uuid.isEmpty())
        body.insert(QStringLiteral("uuid"), uuid);
    return !control(QStringLiteral("click-link"), body).isEmpty();
}
