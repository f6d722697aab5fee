#pragma once

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AudioOutput;
class AudioOutputStream;

// Plays one recording at a time (decoded with the media layer, played through the sound server) and
// publishes which file plays, so the history can show a stop control on its row. GUI thread only.
class AudioPlaybackManager : public QObject {
    Q_OBJECT

public:
    static constexpr float kAudioVolume = 1.0f;
    static constexpr int kPlaybackRate = 48000;

    static AudioPlaybackManager &shared();
    explicit AudioPlaybackManager(std::shared_ptr<AudioOutput> output, QObject *parent = nullptr);
    ~AudioPlaybackManager() override;

    // The file that plays; none when nothing plays.
    std::optional<QUrl> currentURL() const { return m_currentURL; }

    // Called once on the GUI thread: true when the file plays, false when it cannot be opened or decoded.
    using PlayAnswer = std::function<void(bool started)>;

    // Decodes the file in the background, then plays it, ending the one that played. A file that cannot
    // be opened or decoded leaves whatever plays going on, sets currentURL to none and answers false;
    // a file that cannot be opened answers before this returns. A later playAudio() or stop() drops the
    // answer of one still decoding.
    void playAudio(const QUrl &url, PlayAnswer answer = {});
    // The history's stop control.
    void stop();

signals:
    void currentURLChanged(const std::optional<QUrl> &url);

private:
    void setCurrentURL(const std::optional<QUrl> &url);
    void fail(const QString &error, const PlayAnswer &answer);
    void audioPlayerDidFinishPlaying(int playback, bool successfully);

    std::shared_ptr<AudioOutput> m_output;
    std::unique_ptr<AudioOutputStream> m_audioPlayer;
    std::optional<QUrl> m_currentURL;
    int m_playback = 0; // which playAudio() the decoded samples and the finish belong to
};
