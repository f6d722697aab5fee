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

bool AudioPlaybackManager::playAudio(const QUrl &url)
{
    // Opening the file is quick (its header); decoding runs in the background.
    const QString path = url.toLocalFile();
    if (!url.isLocalFile() || !MediaFile::duration(path)) {
        log(LogLevel::error, QStringLiteral("AudioPlaybackManager.playAudio() - error: cannot open ") + url.toString());
        setCurrentURL(std::nullopt);
        return false;
    }
    m_audioPlayer.reset();
    const int playback = ++m_playback;
    setCurrentURL(url);
    QPointer<AudioPlaybackManager> self(this);
    QThreadPool::globalInstance()->start([self, path, playback] {
        auto decoded = MediaFile::decode(path, kPlaybackRate);
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [self, playback, decoded = std::move(decoded)]() mutable {
                if (!self || playback != self->m_playback)
                    return; // another file was started (or playback stopped) meanwhile
                if (auto *error = std::get_if<MediaError>(&decoded)) {
                    log(LogLevel::error, QStringLiteral("AudioPlaybackManager.playAudio() - error: ") + error->message);
                    self->setCurrentURL(std::nullopt);
                    return;
                }
                auto &pcm = std::get<PcmAudio>(decoded);
                AudioPlaybackManager *manager = self.data();
                manager->m_audioPlayer = manager->m_output->play(
                    std::move(pcm.samples), pcm.sampleRate, kAudioVolume, manager,
                    [manager, playback](bool ok) { manager->audioPlayerDidFinishPlaying(playback, ok); });
            },
            Qt::QueuedConnection);
    });
    return true;
}

void AudioPlaybackManager::stop()
{
    ++m_playback;
    m_audioPlayer.reset();
    if (m_currentURL)
        setCurrentURL(std::nullopt);
}

void AudioPlaybackManager::audioPlayerDidFinishPlaying(int playback, bool successfully)
{
    if (playback != m_playback)
        return;
    if (!successfully)
        log(LogLevel::warning, QStringLiteral("AudioPlaybackManager.audioPlayerDidFinishPlaying() - playback failed"));
    m_audioPlayer.reset();
    setCurrentURL(std::nullopt);
}
