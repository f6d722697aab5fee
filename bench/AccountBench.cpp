// What a user-information reply costs the GUI thread: parsing the reply and reducing its three
// lists to their complete elements, for a typical reply (a few servers) and a very large one.
#include "account/UserDetailsResponse.h"
#include "account/UserInfoLists.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

namespace {

// Builds one compact JSON reply with `elements` entries in each of the models, servers and
// balancers lists.
QByteArray replyWith(int elements)
{
    QJsonArray models, servers, balancers;
    for (int i = 0; i < elements; ++i) {
        const QString n = QString::number(i);
        models.append(QJsonObject{{"name", "Model " + n},
                                  {"model", "m-" + n},
                                  {"languages", QJsonArray{"en", "de"}},
                                  {"providerType", "openai"},
                                  {"features", QJsonArray{"translate"}}});
        // Server i names model "m-i" in its models list, so every server refers to a model that
        // exists in the same reply.
        servers.append(QJsonObject{{"uuid", "a-" + n},
                                   {"name", "ai-" + n},
                                   {"models", QJsonArray{"m-" + n}},
                                   {"url", "https://ai" + n + ".example.org"}});
        // Every fourth element lacks its address and is left out.
        QJsonObject balancer{{"uuid", "b-" + n}, {"name", "ts-" + n}};
        // Indices 3, 7, 11 and so on get no url. With 1000 elements, 250 balancers lack it and 750
        // keep it; with 3 elements (0, 1, 2), all keep it.
        if (i % 4 != 3)
            balancer.insert(QStringLiteral("url"), "https://ts" + n + ".example.org");
        balancers.append(balancer);
    }
    // The flags and user objects are never read by the loop, but they are parsed with the rest, so
    // the cost covers the whole reply.
    const QJsonObject reply{
        {"flags", QJsonObject{{"beta", true}}},
        {"ai", QJsonObject{{"models", models}, {"servers", servers}}},
        {"balancers", balancers},
        {"user",
         QJsonObject{{"token", "t"}, {"requests", 12}, {"user", QJsonObject{{"email", "a@b.cd"}, {"guid", "g"}}}}},
    };
    // Compact output adds no whitespace, so the reply_bytes counter counts only the data itself.
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

void BM_UserInfoReplyLists(benchmark::State &state)
{
    // Built once, outside the loop, so only parsing and list reduction are timed.
    const QByteArray body = replyWith(int(state.range(0)));
    for (auto _ : state) {
        // Parsed inside the loop, so every iteration pays for a full parse of the body.
        const QJsonObject reply = QJsonDocument::fromJson(body).object();
        const QJsonObject ai = reply.value(u"ai").toObject();
        auto models = UserInfoLists::aiModels(ai.value(u"models"));
        auto servers = UserInfoLists::aiServers(ai.value(u"servers"));
        // The balancers sit at the top level of the reply, not under "ai" like the models and
        // servers.
        auto balancers = UserInfoLists::balancers(reply.value(u"balancers"));
        benchmark::DoNotOptimize(models);
        benchmark::DoNotOptimize(servers);
        benchmark::DoNotOptimize(balancers);
    }
    // Set after the loop, since the body's size does not change between iterations.
    state.counters["reply_bytes"] = double(body.size());
}
// One case for a typical reply (3 elements) and one for a very large reply (1000).
BENCHMARK(BM_UserInfoReplyLists)->Arg(3)->Arg(1000)->Unit(benchmark::kMicrosecond)->Apply(BenchSmoke::once);

void BM_UserDetailsStoredForm(benchmark::State &state)
{
    const UserDetailsResponse details{QStringLiteral("user@example.org"), QStringLiteral("guid"), 42,
                                      QStringLiteral("t")};
    for (auto _ : state) {
        // Each iteration encodes and then decodes, so the figure covers both directions of the
        // round trip.
        auto decoded = UserDetailsResponse::decoded(details.encoded());
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_UserDetailsStoredForm)->Unit(benchmark::kMicrosecond)->Apply(BenchSmoke::once);

} // namespace

int main(int argc, char **argv)
{
    // Needs no Qt application object. runBenchmarks returns 1 if any case reported an error.
    return runBenchmarks(argc, argv);
}
