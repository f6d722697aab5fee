/*
 * Drives an on-screen FilesMenuView against the emulated backend to check the Files tab's
 * pulsating transcription bar. scenario() sets up one server, "ts-1", with a 0.4 s delay per
 * stream line and four progress steps, so a run stays open long enough to watch the bar move.
 * SetUp builds an AudioUploadManager over the emulator's balancers and token, passes it to the
 * view, and waits for the window to be exposed. The test then gives the view's model a file path
 * and follows the bar through each of the three ways a run ends.
 */
#include "files/FilesMenuView.h"
#include "files/FilesTestSupport.h"
#include "files/PulsatingProgressView.h"
#include "transcription/EmulatorHarness.h"

#include <QImage>
#include <QJsonArray>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// What the Files tab shows while a file is transcribed, with the window on screen.
class FilesMenuViewTest : public EmulatorSuite<FilesMenuViewTest> {
public:
    // The 0.4 s line delay, spread over four progress steps, gives the bar time to be seen moving
    // before the final text arrives.
    static QJsonObject scenario()
    {
        return QJsonObject{
            {QStringLiteral("stream_delay"), 0.4},
            {QStringLiteral("progress_steps"), 4},
            {QStringLiteral("transcript_text"), QStringLiteral("the file's own words")},
            {QStringLiteral("transcription_servers"), QJsonArray{QJsonObject{{QStringLiteral("name"), "ts-1"}}}},
        };
    }

protected:
    void SetUp() override
    {
        // Audio files are written into this directory, so the test stops at once if the directory
        // could not be created.
        ASSERT_TRUE(m_dir.isValid());
        // Faults left on the shared emulator by an earlier test would otherwise change how this
        // view's runs behave.
        emulator()->clearFaults();
        m_balancing.setBalancersFromBackend(emulator()->balancerElements());
        UploadEnvironment environment;
        environment.balancing = &m_balancing;
        // The token is captured by value here, so every request the manager makes uses the
        // emulator's token as it stood at setup.
        environment.token = [token = emulator()->token()] { return std::optional<QString>(token); };
        environment.measureLatency = false;
        m_view = std::make_unique<FilesMenuView>(std::make_unique<AudioUploadManager>(environment),
                                                 m_effects.environment(), nullptr);
        // The bar's visibility and its grabbed pixels only mean something once the window is shown
        // and exposed.
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    QString audioFile(const QString &name)
    {
        // A four-byte "OggS" header followed by 16 KiB of one repeated filler byte. writeFile
        // returns an empty path if the file cannot be opened.
        QByteArray bytes("OggS", 4);
        bytes.append(QByteArray(16 * 1024, '\x5a'));
        return writeFile(m_dir.filePath(name), bytes);
    }

    QTemporaryDir m_dir;
    // m_balancing is built from m_defaults, so m_defaults must stay declared before it.
    UserDefaults m_defaults{QStringLiteral("OrdellaTest"), QStringLiteral("FilesMenuView")};
    BalancingManager m_balancing{m_defaults};
    FilesSideEffects m_effects;
    // Declared last, the view is destroyed first. Its upload manager holds a pointer to
    // m_balancing and uses m_effects' callbacks, so those must outlive it.
    std::unique_ptr<FilesMenuView> m_view;
};

// The transcription's bar is there and moving for as long as the stream runs, and gone (and still)
// once the run ends, fails or is cancelled.
TEST_F(FilesMenuViewTest, ThePulsatingBarRunsWhileAFileIsTranscribed)
{
    enum class End { finishes, fails, cancelled };
    struct Case {
        const char *name;
        End end;
    };
    const Case cases[] = {{"finishes", End::finishes}, {"stream dropped", End::fails}, {"cancelled", End::cancelled}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are cleared in every pass, so the drop set for the "fails" case does not carry
        // over into "cancelled".
        emulator()->clearFaults();
        // The drop is confined to the file_transcribe endpoint. The upload succeeds, and the
        // stream is cut after it starts.
        if (c.end == End::fails)
            emulator()->setFault(QStringLiteral("ts-1"),
                                 QJsonObject{{QStringLiteral("kind"), "drop"},
                                             {QStringLiteral("endpoints"), QJsonArray{"file_transcribe"}}});
        FilesMenuViewModel &model = m_view->model();
        auto *bar = m_view->findChild<QProgressBar *>(QStringLiteral("transcriptionProgress"));
        ASSERT_NE(bar, nullptr);
        // The bar is found as a QProgressBar by object name, but it must also be a
        // PulsatingProgressView for isAnimating() to be queried.
        auto *pulsating = qobject_cast<PulsatingProgressView *>(bar);
        ASSERT_NE(pulsating, nullptr);
        // The bar is hidden before a file is set, including after the previous case's run has
        // ended.
        EXPECT_FALSE(bar->isVisible());

        // The name comes from the case's enum value, so each case uses its own file: 0.ogg, 1.ogg
        // or 2.ogg.
        model.setFilePath(audioFile(QStringLiteral("%1.ogg").arg(int(c.end))));
        // A stream line has arrived: the transcription is well under way.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return model.isTranscribing() && !model.text(TranscriptReceiver::editor).isEmpty(); }, 20000));
        EXPECT_TRUE(bar->isVisible());
        // The bar is a thin strip of exactly 6 pixels.
        EXPECT_EQ(bar->height(), 6);
        EXPECT_TRUE(pulsating->isAnimating());
        // What the user sees changes from frame to frame.
        const QImage first = bar->grab().toImage();
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->grab().toImage() != first; }, 5000));

        if (c.end == End::cancelled) {
            auto *cancel = m_view->findChild<QPushButton *>(QStringLiteral("cancelTranscription"));
            ASSERT_NE(cancel, nullptr);
            ASSERT_TRUE(cancel->isVisible());
            cancel->click();
        }
        // isProcessing covers the whole run, upload included, so waiting on it rather than
        // isTranscribing ensures every stage is over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isProcessing(); }, 20000));
        // Lets queued UI updates reach the bar before its visibility and animation are checked.
        QCoreApplication::processEvents();
        // The error text is empty when the run finishes or is cancelled, and non-empty only when
        // the stream is dropped. On failure, the message is streamed into the assertion output.
        EXPECT_EQ(model.errorMessage().isEmpty(), c.end != End::fails) << model.errorMessage().toStdString();
        EXPECT_FALSE(bar->isVisible());
        EXPECT_FALSE(pulsating->isAnimating());
    }
}

} // namespace
