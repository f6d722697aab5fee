/*
 * Runs a Python backend emulator as a child process and talks to it over HTTP. The constructor
 * starts the script on a free port, with a journal file in a temporary directory and an optional
 * scenario file. It then reads stdout until "ready", parsing the backend URL and the named AI
 * server URLs from it. Faults and config go to the emulator's control endpoints through the
 * blocking request helper. shared() keeps one instance per process; beginTest clears faults and
 * marks the journal's current line count, so journal() returns only lines written afterwards.
 */
#include "ai/AIEmulator.h"

#include "core/AppConstants.h"
#include "testlib/TestEnvironment.h"

#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <QtTest/QTest>

AIEmulator::AIEmulator(const QJsonObject &scenario)
{
    QStringList arguments{TestEnvironment::sharedDir() + QStringLiteral("/backend-emulator/ordella_backend.py"),
                          QStringLiteral("--port"),
                          QStringLiteral("0"),
                          QStringLiteral("--quiet"),
                          QStringLiteral("--max-seconds"),
                          QStringLiteral("600"),
                          QStringLiteral("--journal"),
                          m_dir.filePath(QStringLiteral("journal.jsonl"))};
    // With an empty scenario there is no file and no flag, so the emulator uses its defaults. The
    // file closes when this block ends, before the process starts.
    if (!scenario.isEmpty()) {
        QFile file(m_dir.filePath(QStringLiteral("scenario.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(scenario).toJson());
        arguments << QStringLiteral("--scenario") << file.fileName();
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(QStringLiteral("python3"), arguments);
    QByteArray output;
    // Polls stdout until the ready line appears or the process exits, for up to 20 s. Output
    // accumulates across polls because each read drains the buffer.
    const bool ready = QTest::qWaitFor(
        [&] {
            output += m_process->readAllStandardOutput();
            return output.contains("ready\n") || m_process->state() == QProcess::NotRunning;
        },
        20000);
    // On failure, error() returns stdout followed by stderr and isRunning() stays false; the
    // destructor stops any process still running.
    if (!ready || !output.contains("ready\n")) {
        m_error = QString::fromUtf8(output + m_process->readAllStandardError());
        return;
    }
    // Expected lines have the form "backend <url>" and "ai <name> <url>"; other lines are ignored.
    for (const QByteArray &line : output.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() >= 2 && parts.at(0) == "backend")
            m_backend = QUrl(QString::fromUtf8(parts.at(1)));
        if (parts.size() >= 3 && parts.at(0) == "ai")
            m_ai.insert(QString::fromUtf8(parts.at(1)), QUrl(QString::fromUtf8(parts.at(2))));
    }
    m_ready = true;
}

AIEmulator::~AIEmulator()
{
    // Asks the process to terminate, then kills it if it has not finished within 5 s.
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished(2000);
    }
}

// Runs a local event loop until the reply finishes or 15 s pass. If no HTTP status arrived,
// `status` reads as 0.
QByteArray AIEmulator::request(const QByteArray &method, const QUrl &url, const QByteArray &body,
                               const QList<QPair<QByteArray, QByteArray>> &headers, int *status) const
{
    QNetworkAccessManager network;
    QNetworkRequest request(url);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    // A JSON content type is added only when there is a body and the caller set no Content-Type.
    if (!body.isEmpty() && !request.hasRawHeader("Content-Type"))
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(15000, &loop, &QEventLoop::quit);
    loop.exec();
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray data = reply->readAll();
    reply->deleteLater();
    return data;
}

bool AIEmulator::setFault(const QString &server, const QJsonValue &fault)
{
    int status = 0;
    QUrl url = m_backend;
    url.setPath(QStringLiteral("/_emulator/fault"));
    request("POST", url,
            QJsonDocument(QJsonObject{{QStringLiteral("server"), server}, {QStringLiteral("fault"), fault}}).toJson(),
            {}, &status);
    // Any 2xx counts as success; a request that got no HTTP status leaves status at 0 and returns
    // false.
    return status >= 200 && status < 300;
}

bool AIEmulator::setConfig(const QJsonObject &config)
{
    int status = 0;
    QUrl url = m_backend;
    url.setPath(QStringLiteral("/_emulator/config"));
    request("POST", url, QJsonDocument(config).toJson(), {}, &status);
    return status >= 200 && status < 300;
}

namespace {

// A function-local static holds the shared instance; stopShared() resets it.
std::unique_ptr<AIEmulator> &sharedInstance()
{
    static std::unique_ptr<AIEmulator> instance;
    return instance;
}

} // namespace

AIEmulator &AIEmulator::shared()
{
    // Created lazily, with the default scenario, on first use.
    if (!sharedInstance())
        sharedInstance() = std::make_unique<AIEmulator>();
    return *sharedInstance();
}

void AIEmulator::stopShared()
{
    sharedInstance().reset();
}

void AIEmulator::beginTest()
{
    // A null fault clears each AI server named in the ready output.
    for (auto it = m_ai.cbegin(); it != m_ai.cend(); ++it)
        setFault(it.key(), QJsonValue::Null);
    QFile file(m_dir.filePath(QStringLiteral("journal.jsonl")));
    // The mark is the number of newline-terminated lines now in the file, or 0 if the file cannot
    // be read.
    m_journalMark = file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

QList<QJsonObject> AIEmulator::journal(const QString &endpoint) const
{
    QList<QJsonObject> entries;
    QFile file(m_dir.filePath(QStringLiteral("journal.jsonl")));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QList<QByteArray> lines = file.readAll().split('\n');
    // min keeps the mark in range if the file has fewer lines than it. The empty piece after the
    // final newline parses to an empty object and is skipped below.
    lines = lines.mid(std::min(m_journalMark, lines.size()));
    for (const QByteArray &line : lines) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.isEmpty())
            continue;
        // An empty endpoint returns every entry.
        if (endpoint.isEmpty() || entry.value(QStringLiteral("endpoint")).toString() == endpoint)
            entries.append(entry);
    }
    return entries;
}

QJsonObject AIEmulator::userInfoAI(const QString &token) const
{
    QUrl url = m_backend;
    // Appends to the backend URL's own path, so any base path is kept.
    url.setPath(url.path() + QStringLiteral("/users/info"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("api_version"), QStringLiteral("2"));
    query.addQueryItem(QStringLiteral("device_id"), AppConstants::deviceIdentifier());
    query.addQueryItem(QStringLiteral("os"), AppConstants::osVersionString());
    query.addQueryItem(QStringLiteral("app"), AppConstants::apiAppIdentifier());
    query.addQueryItem(QStringLiteral("info"), QString());
    url.setQuery(query);
    const QByteArray body = request("GET", url, {},
                                    {{"Authorization", "Bearer " + token.toUtf8()},
                                     {"Accept-Language", "en"},
                                     {"Content-Type", "application/json"},
                                     {"Accept", "application/json"}});
    // Returns an empty object when the body is not JSON or has no "ai" object.
    return QJsonDocument::fromJson(body).object().value(QStringLiteral("ai")).toObject();
}
