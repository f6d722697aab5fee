// The transcription client against a small HTTP peer in the same process:
// - client-side overhead from the last byte of a streamed reply to the completion call;
// - peak memory growth while a 200 MB file is uploaded (the body is streamed from the file).
#include "core/UserDefaults.h"
#include "files/FilesMenuViewModel.h"
#include "transcription/AudioUploadManager.h"
#include "transcription/BalancingManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// A 200 MB upload over the loopback takes a few seconds, even on a busy machine.
constexpr auto kUploadDeadline = std::chrono::minutes(2);

// Reads one request (headers and Content-Length bytes, discarded as they come), then answers.
class Peer : public QObject {
public:
    // Listens on loopback on a port the system picks. The loop takes every pending connection,
    // since one newConnection signal may cover several.
    explicit Peer(QByteArray reply) : m_reply(std::move(reply))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }
    // Uses the port chosen at listen, so the address is known only after construction.
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    // The moment just after the latest reply was written and flushed; each reply overwrites it.
    Clock::time_point lastByteSent() const { return m_lastByte; }

private:
    // The header buffer and byte count are shared_ptrs so that every readyRead call of this socket
    // sees the same state; remaining -1 means the headers are still being read. Example: one read
    // of 100 header bytes plus 30 body bytes with Content-Length 50 leaves 20, and a later read of
    // 20 reaches 0 and triggers the reply.
    void serve(QTcpSocket *socket)
    {
        auto header = std::make_shared<QByteArray>();
        auto remaining = std::make_shared<qint64>(-1);
        // The socket deletes itself once the client disconnects, which also ends its lambda.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, header, remaining] {
            QByteArray data = socket->readAll();
            if (*remaining < 0) {
                *header += data;
                // Until the blank line arrives, bytes only accumulate.
                const qsizetype end = header->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                qint64 length = 0;
                // The header name is matched case-insensitively, and 15 is the length of
                // "content-length:". Without that header the length stays 0, so the reply goes out
                // as soon as the headers end.
                for (const QByteArray &line : header->left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                *remaining = length - (header->size() - end - 4);
                // Cleared together with the reset of remaining to -1, so a later request on the
                // same connection starts from fresh headers.
                header->clear();
            } else {
                *remaining -= data.size();
            }
            if (*remaining > 0)
                return;
            *remaining = -1;
            // Writes and flushes before taking the time stamp, so the stamp follows the hand-off
            // of the last byte to the socket.
            socket->write(m_reply);
            socket->flush();
            m_lastByte = Clock::now();
        });
    }

    QTcpServer m_server;
    QByteArray m_reply;
    Clock::time_point m_lastByte;
};

// Content-Length comes from the body's size, so the client can tell where the reply ends.
QByteArray httpReply(const QByteArray &contentType, const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Fixed token, no latency measurement, and a per-file time-out of 600000 ms (ten minutes).
UploadEnvironment environment(BalancingManager &balancing)
{
    UploadEnvironment environment;
    environment.balancing = &balancing;
    environment.token = [] { return std::optional<QString>(QStringLiteral("bench-token")); };
    environment.measureLatency = false;
    environment.fileTimeoutMs = 600'000;
    return environment;
}

// Makes the peer the only balancer, so uploads go to this process.
void useServer(BalancingManager &balancing, const Peer &peer)
{
    balancing.setBalancersFromBackend(QJsonArray{QJsonObject{{QStringLiteral("uuid"), QStringLiteral("bench")},
                                                             {QStringLiteral("name"), QStringLiteral("bench")},
                                                             {QStringLiteral("url"), peer.url()}}});
}

// Reads VmHWM, the peak resident size in kB, from Linux's /proc/self/status; 6 is the length of
// "VmHWM:". Returns 0 when the line is missing. Being a peak, growth shows only memory above the
// earlier high mark.
long peakRssKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Each iteration uploads a 16 KiB file; the peer answers with two newline-separated JSON objects.
// The recorded time runs from the peer's last byte to the second result callback.
void BM_ReplyLastByteToCompletion(benchmark::State &state)
{
    QTemporaryDir dir;
    QFile recording(dir.filePath(QStringLiteral("rec_bench.caf")));
    recording.open(QIODevice::WriteOnly);
    recording.write(QByteArray(16 * 1024, 'x'));
    recording.close();
    Peer peer(httpReply(
        "text/event-stream",
        R"({"text":"a sentence of a typical dictation, about twenty words long, as the server sends it","language":"en","server":"bench"})"
        "\n"
        R"({"completion":"An AI completion of similar length for the same request.","prompt_id":"tone","server":"bench"})"
        "\n"));
    UserDefaults defaults(QStringLiteral("OrdellaBench"), QStringLiteral("Transcription"));
    BalancingManager balancing(defaults);
    useServer(balancing, peer);
    AudioUploadManager manager(environment(balancing));
    std::vector<double> samples;
    for (auto _ : state) {
        Clock::time_point done;
        int results = 0;
        bool finished = false;
        RecordingUpload upload;
        upload.filePath = recording.fileName();
        upload.requestId = QUuid::createUuid();
        manager.uploadRecording(upload, RecordingCallbacks{
                                            [&](const std::optional<QVariantMap> &, std::optional<qint64>,
                                                const std::optional<UploadError> &) {
                                                // The second result (the completion line) marks the
                                                // end of the measured span.
                                                if (++results == 2)
                                                    done = Clock::now();
                                            },
                                            [&] { finished = true; },
                                        });
        // processEvents waits up to 50 ms per call; the peer and the client both run on this
        // thread, so this loop drives both.
        const QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!finished && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Any count other than two results, or a missing finish, aborts the benchmark.
        if (!finished || results != 2) {
            state.SkipWithError("the reply did not arrive");
            return;
        }
        // Both stamps come from steady_clock, so the difference is monotonic.
        const double seconds = std::chrono::duration<double>(done - peer.lastByteSent()).count();
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    // With 200 samples, median is index 100, p90 is index 180 and worst is the last.
    std::sort(samples.begin(), samples.end());
    state.counters["median_ms"] = samples[samples.size() / 2] * 1000.0;
    state.counters["p90_ms"] = samples[samples.size() * 9 / 10] * 1000.0;
    state.counters["worst_ms"] = samples.back() * 1000.0;
}
BENCHMARK(BM_ReplyLastByteToCompletion)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Apply(BenchSmoke::once);

// Our own part of that path: reading the whole reply and evaluating it.
void BM_ReplyParse(benchmark::State &state)
{
    // No network is involved: the same body is parsed directly. DoNotOptimize keeps the result
    // from being discarded.
    TranscriptionReply::Reply reply;
    reply.status = 200;
    reply.mimeType = QStringLiteral("text/event-stream");
    reply.body =
        R"({"text":"a sentence of a typical dictation, about twenty words long, as the server sends it","language":"en","server":"bench"})"
        "\n"
        R"({"completion":"An AI completion of similar length for the same request.","prompt_id":"tone","server":"bench"})"
        "\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(TranscriptionReply::parse(reply));
}
BENCHMARK(BM_ReplyParse)->Unit(benchmark::kMicrosecond)->Apply(BenchSmoke::once);

void BM_FileUpload200MB(benchmark::State &state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("large.wav")));
    file.open(QIODevice::WriteOnly);
    // Grows the empty file to 200 MiB of zero bytes without writing them.
    file.resize(200LL * 1024 * 1024);
    file.close();
    Peer peer(httpReply("application/json", R"({"uuid":"0f1e2d3c-bench"})"));
    UserDefaults defaults(QStringLiteral("OrdellaBench"), QStringLiteral("Transcription"));
    BalancingManager balancing(defaults);
    useServer(balancing, peer);
    AudioUploadManager manager(environment(balancing));
    for (auto _ : state) {
        // Growth is the peak after the upload minus the peak before it, converted to MB.
        const long before = peakRssKilobytes();
        bool done = false;
        std::optional<QString> uuid;
        manager.uploadFile(
            file.fileName(), QStringLiteral("large.wav"), QString(), false,
            [&](const std::optional<QString> &id, std::optional<qint64>, const std::optional<UploadError> &) {
                uuid = id;
                done = true;
            });
        const QDeadlineTimer deadline(kUploadDeadline);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // An empty uuid means either a failed upload or a deadline that ran out.
        if (!uuid) {
            state.SkipWithError("the upload failed");
            return;
        }
        state.counters["peak_rss_growth_MB"] = double(peakRssKilobytes() - before) / 1024.0;
    }
    state.counters["file_MB"] = 200;
}
BENCHMARK(BM_FileUpload200MB)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(BenchSmoke::once);

// The Files window's whole upload stage for a 200 MB file: digest, then upload, both streamed.
void BM_FilesWindowUpload200MB(benchmark::State &state)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("large.wav")));
    file.open(QIODevice::WriteOnly);
    file.resize(200LL * 1024 * 1024);
    file.close();
    Peer peer(httpReply("application/json", R"({"uuid":"0f1e2d3c-bench"})"));
    // A separate settings group from the transcription benchmark.
    UserDefaults defaults(QStringLiteral("OrdellaBench"), QStringLiteral("FilesWindow"));
    BalancingManager balancing(defaults);
    useServer(balancing, peer);
    AudioUploadManager manager(environment(balancing));
    FilesMenuEnvironment filesEnvironment;
    // Counts history entries; the wait below also ends at the first one.
    int entries = 0;
    filesEnvironment.history = [&](HistoryManagerLogLevel, const QString &, const QString &, const QUuid &) {
        ++entries;
    };
    // The error and sound hooks do nothing, so no user interface is needed.
    filesEnvironment.showError = [](const AlertError &, std::optional<qint64>) {};
    filesEnvironment.playEventSound = [](const QString &) {};
    FilesMenuViewModel model(manager, filesEnvironment);
    for (auto _ : state) {
        const long before = peakRssKilobytes();
        bool uploaded = false;
        // The run is through its upload once the transcription stage starts (or the run failed).
        QObject::connect(&model, &FilesMenuViewModel::stateChanged, &model,
                         [&] { uploaded = uploaded || model.isTranscribing(); });
        model.processFileFromPath(file.fileName(), TranscriptReceiver::editor);
        const QDeadlineTimer deadline(kUploadDeadline);
        // Stops on the transcription stage, on any history entry, or at the deadline. Only the
        // first of these counts as success.
        while (!uploaded && entries == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!uploaded) {
            state.SkipWithError("the upload failed");
            return;
        }
        state.counters["peak_rss_growth_MB"] = double(peakRssKilobytes() - before) / 1024.0;
    }
    state.counters["file_MB"] = 200;
}
BENCHMARK(BM_FilesWindowUpload200MB)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply(BenchSmoke::once);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarksInThrowAwayHome<QCoreApplication>(argc, argv);
}
