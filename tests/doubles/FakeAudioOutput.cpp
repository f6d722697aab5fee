/*
 * Records each play() request with a shared alive flag and returns a stream whose destructor
 * clears that flag. finishCurrent() therefore reports completion, queued on the context object,
 * only for the newest sound whose stream is still held and whose context still exists.
 */
#include "FakeAudioOutput.h"

namespace {
class FakeOutputStream : public AudioOutputStream {
public:
    explicit FakeOutputStream(std::shared_ptr<bool> alive) : m_alive(std::move(alive)) {}
    ~FakeOutputStream() override { *m_alive = false; }

private:
    std::shared_ptr<bool> m_alive;
};
} // namespace

std::unique_ptr<AudioOutputStream> FakeAudioOutput::play(std::vector<float> samples, int sampleRate, float volume,
                                                         QObject *context, Finished finished)
{
    auto alive = std::make_shared<bool>(true);
    played.push_back({std::move(samples), sampleRate, volume, alive, context, std::move(finished)});
    return std::make_unique<FakeOutputStream>(alive);
}

void FakeAudioOutput::finishCurrent(bool ok)
{
    if (played.empty())
        return;
    auto &last = played.back();
    if (*last.alive && last.context && last.finished)
        QMetaObject::invokeMethod(
            last.context, [finished = last.finished, ok] { finished(ok); }, Qt::QueuedConnection);
}
