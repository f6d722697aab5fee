/*
 * Plays one local recording at a time. playAudio() checks that the file can be opened, decodes it
 * on the global thread pool, and hands the samples back to the GUI thread to play through the
 * output. A counter, bumped by each playAudio() and stop(), tags every decode and finish, so a
 * result or finish from an older request is dropped. currentURL is set when playback starts and
 * cleared on failure, stop or finish.
 */
#include "audio/AudioPlaybackManager.h"

#include "audio/AudioPlatform.h"
#include "audio/media/MediaFile.h"
#include "core/LogManager.h"
#include "platform/AudioOutput.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace {
void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}
} // namespace

AudioPlaybackManager &AudioPlaybackManager::shared()
{
    // Never deleted; it takes the platform's output at its first call.
    static AudioPlaybackManager *const instance = new AudioPlaybackManager(AudioPlatform::shared().output());
    return *instance;
}

AudioPlaybackManager::AudioPlaybackManager(std::shared_ptr<AudioOutput> output, QObject *parent)
    : QObject(parent), m_output(std::move(output))
{
}

AudioPlaybackManager::~AudioPlaybackManager() = default;

void AudioPlaybackManager::setCurrentURL(const std::optional<QUrl> &url)
{
    m_currentURL = url;
    log(LogLevel::info,
        QStringLiteral("AudioPlaybackManager.currentURL: ") + (url ? url->toString() : QStringLiteral("nil")));
    emit currentURLChanged(url);
}

void AudioPlaybackManager::playAudio(const QUrl &url, PlayAnswer answer)
{
    // Opening the file is quick (its header); decoding runs in the background, and what plays now
    // goes on until the new file is ready.
    const QString path = url.toLocalFile();
    if (!url.isLocalFile() || !MediaFile::duration(path)) {
        fail(QStringLiteral("cannot open ") + url.toString(), answer);
        return;
    }
    // Tags this request. For example, if playAudio() gets 3 and stop() then makes the counter 4,
    // the decode of request 3 returns without playing or answering.
    const int playback = ++m_playback;
    QPointer<AudioPlaybackManager> self(this);
    QThreadPool::globalInstance()->start([self, path, url, playback, answer = std::move(answer)]() mutable {
        auto decoded = MediaFile::decode(path, kPlaybackRate);
        QCoreApplication *app = QCoreApplication::instance();
        // With no application object there is no GUI thread to hand the result to, so the decoded
        // audio is dropped.
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, url, playback, answer = std::move(answer), decoded = std::move(decoded)]() mutable {
                if (!self || playback != self->m_playback)
                    return; // another file was started (or playback stopped) meanwhile
                if (auto *error = std::get_if<MediaError>(&decoded)) {
                    self->fail(error->message, answer);
                    return;
                }
                auto &pcm = std::get<PcmAudio>(decoded);
                AudioPlaybackManager *manager = self.data();
                // Replacing the held stream releases the one that played before.
                manager->m_audioPlayer = manager->m_output->play(
                    std::move(pcm.samples), pcm.sampleRate, kAudioVolume, manager,
                    [manager, playback](bool ok) { manager->audioPlayerDidFinishPlaying(playback, ok); });
                manager->setCurrentURL(url);
                if (answer)
                    answer(true);
            },
            Qt::QueuedConnection);
    });
}

void AudioPlaybackManager::fail(const QString &error, const PlayAnswer &answer)
{
    log(LogLevel::error, QStringLiteral("AudioPlaybackManager.playAudio() - error: ") + error);
    setCurrentURL(std::nullopt);
    if (answer)
        answer(false);
}

void AudioPlaybackManager::stop()
{
    ++m_playback;
    m_audioPlayer.reset();
    // Only announces a change when something was playing.
    if (m_currentURL)
        setCurrentURL(std::nullopt);
}

void AudioPlaybackManager::audioPlayerDidFinishPlaying(int playback, bool successfully)
{
    // A finish from a stream replaced or stopped since then carries an older tag and is ignored.
    if (playback != m_playback)
        return;
    if (!successfully)
        log(LogLevel::warning, QStringLiteral("AudioPlaybackManager.audioPlayerDidFinishPlaying() - playback failed"));
    m_audioPlayer.reset();
    setCurrentURL(std::nullopt);
}
