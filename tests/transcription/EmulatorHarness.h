/*
 * Runs the Python backend emulator as a child process and talks to it over local HTTP. start()
 * writes the scenario to a temporary file, launches the script with port 0 and a journal path,
 * waits for a "ready" line and parses the backend and transcription-server lines printed with it.
 * control() sends JSON to the backend's emulator endpoints, and setFault(), configure() and
 * balancerElements() build on it, while journal() reads back the JSON-lines file the emulator
 * writes. EmulatorSuite keeps one harness per test suite, made before the first case and destroyed
 * after the last.
 */
#pragma once

#include "testlib/SessionRequirement.h"
#include "testlib/TestEnvironment.h"

#include <QByteArray>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The backend emulator on 127.0.0.1, started on a free port with a scenario; its transcription
// servers, the journal of the requests it saw and run-time faults.
class EmulatorHarness {
public:
    struct Server {
        QString name;
        QString url;
    };

    // Starts the emulator; false (with a test failure) when it does not get ready.
    bool start(const QJsonObject &scenario)
    {
        if (!m_dir.isValid())
            return false;
        QFile scenarioFile(m_dir.filePath(QStringLiteral("scenario.json")));
        if (!scenarioFile.open(QIODevice::WriteOnly))
            return false;
        scenarioFile.write(QJsonDocument(scenario).toJson());
        scenarioFile.close();
        m_journalPath = m_dir.filePath(QStringLiteral("journal.jsonl"));
        const QString script = TestEnvironment::sharedDir() + QStringLiteral("/backend-emulator/ordella_backend.py");
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments({script, QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--journal"),
                                m_journalPath, QStringLiteral("--scenario"), scenarioFile.fileName(),
                                QStringLiteral("--quiet"), QStringLiteral("--max-seconds"), QStringLiteral("900")});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        QByteArray out;
        const bool ready = QTest::qWaitFor(
            [&] {
                // Output is gathered across polls, since "ready\n" can arrive split over several
                // reads.
                out += m_process.readAllStandardOutput();
                return out.contains("ready\n") || m_process.state() == QProcess::NotRunning;
            },
            30000);
        // Either 30 s passed or the emulator exited before it printed "ready".
        if (!ready || !out.contains("ready\n")) {
            ADD_FAILURE() << "emulator did not start: " << out.constData()
                          << m_process.readAllStandardError().constData();
            return false;
        }
        // A "backend <url>" line sets the backend address, and each "transcription <name> <url>"
        // line adds a Server in printed order.
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() >= 2 && parts[0] == "backend")
                m_backend = QString::fromUtf8(parts[1]);
            if (parts.size() >= 3 && parts[0] == "transcription")
                m_servers.append({QString::fromUtf8(parts[1]), QString::fromUtf8(parts[2])});
        }
        // Fetched once; token() reads this cached copy.
        m_info = control(QStringLiteral("GET"), QStringLiteral("/_emulator/info"), {});
        // Ready counts as started only with a backend address and at least one transcription
        // server.
        return !m_backend.isEmpty() && !m_servers.isEmpty();
    }

    ~EmulatorHarness()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            // Waits 5 s for the terminate request to work, then kills.
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    const QList<Server> &servers() const { return m_servers; }
    QString token() const { return m_info.value(QStringLiteral("token")).toString(); }

    // The servers as the backend's "balancers" elements (uuid, name, url).
    QJsonArray balancerElements()
    {
        // Asks the backend afresh on each call rather than reading m_info, and copies only uuid,
        // name and url of each server.
        const QJsonObject info = control(QStringLiteral("GET"), QStringLiteral("/_emulator/info"), {});
        QJsonArray elements;
        for (const QJsonValue &value : info.value(QStringLiteral("transcription_servers")).toArray()) {
            const QJsonObject server = value.toObject();
            elements.append(QJsonObject{{QStringLiteral("uuid"), server.value(QStringLiteral("uuid"))},
                                        {QStringLiteral("name"), server.value(QStringLiteral("name"))},
                                        {QStringLiteral("url"), server.value(QStringLiteral("url"))}});
        }
        return elements;
    }

    void setFault(const QString &server, const QJsonValue &fault)
    {
        control(QStringLiteral("POST"), QStringLiteral("/_emulator/fault"),
                QJsonObject{{QStringLiteral("server"), server}, {QStringLiteral("fault"), fault}});
    }

    void clearFaults()
    {
        // A null fault clears it; only the servers parsed at start are covered.
        for (const Server &server : m_servers)
            setFault(server.name, QJsonValue::Null);
    }

    void configure(const QJsonObject &config)
    {
        control(QStringLiteral("POST"), QStringLiteral("/_emulator/config"), config);
    }

    // Journal lines of the transcription servers, in order of completion.
    QList<QJsonObject> journal(const QString &endpoint = {}) const
    {
        QList<QJsonObject> lines;
        QFile file(m_journalPath);
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        // A line that does not parse as a JSON object, including the empty piece after the last
        // newline, gives an empty object and is skipped.
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (!object.isEmpty() &&
                (endpoint.isEmpty() || object.value(QStringLiteral("endpoint")).toString() == endpoint))
                lines.append(object);
        }
        return lines;
    }

    QJsonObject control(const QString &method, const QString &path, const QJsonObject &body)
    {
        QNetworkRequest request(QUrl(m_backend + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        // Any method other than "GET" is sent as a POST with the compact JSON body.
        QNetworkReply *reply = method == QStringLiteral("GET")
                                   ? m_network.get(request)
                                   : m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
        // Failures are recorded as non-fatal expectations, so a reply still unfinished after 10 s
        // is read anyway and yields whatever arrived.
        EXPECT_TRUE(QTest::qWaitFor([reply] { return reply->isFinished(); }, 10000)) << path.toStdString();
        const QJsonObject result = QJsonDocument::fromJson(reply->readAll()).object();
        EXPECT_EQ(reply->error(), QNetworkReply::NoError) << path.toStdString();
        // The reply is freed once control returns to the event loop, not here.
        reply->deleteLater();
        return result;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_journalPath;
    QString m_backend;
    QList<Server> m_servers;
    QJsonObject m_info;
    QNetworkAccessManager m_network;
};

// A test suite that shares one emulator, started with Suite::scenario() before its first case.
template <typename Suite> class EmulatorSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A fresh harness for each suite; its scenario comes from the suite class's static
        // scenario().
        emulatorSlot() = std::make_unique<EmulatorHarness>();
        if (!emulatorSlot()->start(Suite::scenario())) {
            // Recorded on the suite, so the run fails where the session is required.
            if (TestEnvironment::sessionRequired())
                ADD_FAILURE() << "the backend emulator did not start";
            // The skip covers every case of the suite; the added failure makes the run fail where
            // the session is required.
            GTEST_SKIP_("emulator unavailable");
        }
    }
    // Destroying the harness stops the emulator process.
    static void TearDownTestSuite() { emulatorSlot().reset(); }
    static EmulatorHarness *emulator() { return emulatorSlot().get(); }

private:
    static std::unique_ptr<EmulatorHarness> &emulatorSlot()
    {
        // One static per instantiation of the template, so each suite class gets its own slot.
        static std::unique_ptr<EmulatorHarness> slot;
        return slot;
    }
};
