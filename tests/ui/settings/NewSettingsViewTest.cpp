/*
 * Tests for NewSettingsView and for two helpers it relies on: SettingsIntegerField::parse and
 * FolderWriteTest. The fixture backs the view with a UserDefaults store whose name carries a fresh
 * UUID. It also replaces the view's hooks for banners, dock icon, login item, sound preview and
 * microphone level with lambdas that only record their calls. Each test can then check both the
 * stored values and which side effects ran. TearDown clears the store after every test.
 */
#include "ui/settings/NewSettingsView.h"
#include "core/AppConstants.h"
#include "core/UserDefaults.h"
#include "ui/settings/FolderWriteTest.h"
#include "ui/settings/SettingsIntegerField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUuid>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// parse keeps text made only of an optional sign and ASCII decimal digits whose value fits a
// qint64. Anything else returns 0: empty text, surrounding spaces, fractions, exponents, a bare
// sign, or a value one past either limit.
TEST(SettingsIntegerFieldTest, OnlyWholeSignedDecimalNumbersThatFitAreKept)
{
    struct Case {
        const char *text;
        qint64 stored;
    };
    // The two exact qint64 limits are accepted, while the values just beyond them fall back to 0,
    // like every other rejected input.
    const Case cases[] = {
        {"250", 250},
        {"+7", 7},
        {"-5", -5},
        {"0", 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"", 0},
        {"12.5", 0},
        {" 12", 0},
        {"12 ", 0},
        {"abc", 0},
        {"-", 0},
        {"+", 0},
        {"9223372036854775808", 0},
        {"-9223372036854775809", 0},
        {"99999999999999999999999", 0},
        {"1e3", 0},
        {"\xd9\xa3", 0}, // an Arabic-Indic digit is not a decimal digit here
    };
    for (const Case &c : cases)
        EXPECT_EQ(SettingsIntegerField::parse(QString::fromUtf8(c.text)), c.stored) << c.text;
}

class NewSettingsViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The unique suite name keeps each test's stored values apart from other runs.
        m_defaults = std::make_unique<UserDefaults>(QStringLiteral("Ordella"),
                                                    QStringLiteral("SettingsTest-") + QUuid::createUuid().toString());
        NewSettingsView::Hooks hooks;
        // Records "message / seconds", so a banner shown for 5 seconds appears as the message
        // followed by " / 5".
        hooks.showStatusBanner = [this](const QString &message, double seconds) {
            m_banners.append(message + QStringLiteral(" / ") + QString::number(seconds));
        };
        hooks.toggleDockIconVisibility = [this] { ++m_dockToggles; };
        // Records the requested state and returns m_loginItemError. An empty optional reports
        // success, and a message makes the request fail.
        hooks.setLoginItem = [this](bool enabled) -> std::optional<QString> {
            m_loginItems.append(enabled);
            return m_loginItemError;
        };
        hooks.playSound = [this](const QString &name) { m_sounds.append(name); };
        hooks.maximizeSelectedMicrophone = [this] { ++m_maximized; };
        m_view = std::make_unique<NewSettingsView>(*m_defaults, std::move(hooks));
        m_view->show();
    }
    void TearDown() override { m_defaults->clear(); }

    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<NewSettingsView> m_view;
    QStringList m_banners;
    int m_dockToggles = 0;
    QList<bool> m_loginItems;
    // Empty by default, so login item requests succeed until a test sets a message.
    std::optional<QString> m_loginItemError;
    QStringList m_sounds;
    int m_maximized = 0;
};

TEST_F(NewSettingsViewTest, NumericFieldsShowDefaultsAndStoreWhatIsTyped)
{
    // The three integer fields show their default values 400, 1500 and 10 before anything is
    // typed.
    EXPECT_EQ(m_view->integerField(QStringLiteral("minimumRecordingDuration"))->text(), QStringLiteral("400"));
    EXPECT_EQ(m_view->integerField(QStringLiteral("cttsSilenceTresholdMs"))->text(), QStringLiteral("1500"));
    EXPECT_EQ(m_view->integerField(QStringLiteral("tapAndRecordTimeoutMinutes"))->text(), QStringLiteral("10"));
    QLineEdit *field = m_view->integerField(QStringLiteral("minimumRecordingDuration"));
    field->clear();
    // keyClicks types one character at a time, and the field stores after each keystroke, so "-25"
    // ends as -25 in the store.
    QTest::keyClicks(field, QStringLiteral("-25"));
    EXPECT_EQ(m_defaults->value(QStringLiteral("minimumRecordingDuration")).toLongLong(), -25);
    // The field now reads "-25x", which parse rejects, so 0 is stored.
    QTest::keyClicks(field, QStringLiteral("x"));
    EXPECT_EQ(m_defaults->value(QStringLiteral("minimumRecordingDuration")).toLongLong(), 0);
}

TEST_F(NewSettingsViewTest, ChangeActionsRunForTheirTogglesOnly)
{
    m_defaults->setValue(QStringLiteral("userSelectedMicDeviceName"), QStringLiteral("USB Mic"));
    // Unchecking preferExternalMicrophone leaves the chosen device name in place. Checking it
    // clears the name to an empty string.
    m_view->toggle(QStringLiteral("preferExternalMicrophone"))->setChecked(false);
    EXPECT_EQ(m_defaults->stringValue(QStringLiteral("userSelectedMicDeviceName")), QStringLiteral("USB Mic"));
    m_view->toggle(QStringLiteral("preferExternalMicrophone"))->setChecked(true);
    EXPECT_EQ(m_defaults->stringValue(QStringLiteral("userSelectedMicDeviceName")), QString());

    m_view->toggle(QStringLiteral("setMicrophoneLevelToMaximum"))->setChecked(false);
    EXPECT_EQ(m_maximized, 0);
    // The maximize hook runs only when the toggle turns on, once per check.
    m_view->toggle(QStringLiteral("setMicrophoneLevelToMaximum"))->setChecked(true);
    EXPECT_EQ(m_maximized, 1);

    m_view->toggle(QStringLiteral("appShowDockIcon"))->setChecked(false);
    EXPECT_EQ(m_dockToggles, 1);
    EXPECT_FALSE(m_defaults->boolValue(QStringLiteral("appShowDockIcon")));

    // copyTranscript has no action of its own: it only stores its value, and the login item hook
    // stays untouched.
    m_view->toggle(QStringLiteral("copyTranscript"))->setChecked(true);
    EXPECT_TRUE(m_defaults->boolValue(QStringLiteral("copyTranscript")));
    EXPECT_TRUE(m_loginItems.isEmpty());
}

TEST_F(NewSettingsViewTest, ControlsFollowTheirSettingsChangedElsewhere)
{
    // The tray's taskbar item writes the setting; the toggle shows it and the next click is the user's.
    m_defaults->setValue(QStringLiteral("appShowDockIcon"), false);
    // A store write updates the toggle without calling the dock hook. The click after it calls the
    // hook once and stores true.
    QCheckBox *dock = m_view->toggle(QStringLiteral("appShowDockIcon"));
    EXPECT_FALSE(dock->isChecked());
    EXPECT_EQ(m_dockToggles, 0);
    dock->click();
    EXPECT_TRUE(dock->isChecked());
    EXPECT_EQ(m_dockToggles, 1);
    EXPECT_TRUE(m_defaults->boolValue(QStringLiteral("appShowDockIcon")));

    // Following a setting runs no action of its own.
    m_defaults->setValue(QStringLiteral("isLoginItem"), false);
    EXPECT_FALSE(m_view->toggle(QStringLiteral("isLoginItem"))->isChecked());
    EXPECT_TRUE(m_loginItems.isEmpty());
    m_defaults->setValue(QStringLiteral("playSoundOnRecordingStart"), true);
    EXPECT_TRUE(m_view->toggle(QStringLiteral("playSoundOnRecordingStart"))->isChecked());
    // isHidden is checked rather than isVisible, so the picker's own show state is tested apart
    // from its parents.
    EXPECT_FALSE(m_view->soundPicker(QStringLiteral("recordingStartSoundName"))->isHidden());

    m_defaults->setValue(QStringLiteral("recordingStartSoundName"), QStringLiteral("Tink"));
    EXPECT_EQ(m_view->soundPicker(QStringLiteral("recordingStartSoundName"))->currentText(), QStringLiteral("Tink"));
    // Changing the sound through the store updates the picker but previews nothing.
    EXPECT_TRUE(m_sounds.isEmpty());
    m_defaults->setValue(QStringLiteral("minimumRecordingDuration"), qint64(750));
    EXPECT_EQ(m_view->integerField(QStringLiteral("minimumRecordingDuration"))->text(), QStringLiteral("750"));
}

TEST_F(NewSettingsViewTest, ALoginItemFailureIsReportedAndTheToggleShowsTheTruth)
{
    QCheckBox *loginItem = m_view->toggle(QStringLiteral("isLoginItem"));
    // The login item setting starts out checked.
    ASSERT_TRUE(loginItem->isChecked());
    loginItem->setChecked(false);
    // On success the hook gets the requested false once, and the store follows.
    EXPECT_EQ(m_loginItems, QList<bool>{false});
    EXPECT_FALSE(m_defaults->boolValue(QStringLiteral("isLoginItem")));

    m_loginItemError = QStringLiteral("cannot write the autostart entry");
    loginItem->setChecked(true);
    // A failed request reverts the toggle to unchecked and leaves the store false. The hook's
    // message is shown as a banner for 5 seconds.
    EXPECT_FALSE(loginItem->isChecked());
    EXPECT_FALSE(m_defaults->boolValue(QStringLiteral("isLoginItem")));
    EXPECT_EQ(m_banners, QStringList{QStringLiteral("cannot write the autostart entry / 5")});
}

TEST_F(NewSettingsViewTest, SoundPickersShowWithTheirTogglesAndPreviewTheChoice)
{
    QComboBox *picker = m_view->soundPicker(QStringLiteral("recordingStartSoundName"));
    // The picker stays hidden while its toggle is off. It starts on Pop and offers 14 sounds.
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->currentText(), QStringLiteral("Pop"));
    EXPECT_EQ(picker->count(), 14);
    m_view->toggle(QStringLiteral("playSoundOnRecordingStart"))->setChecked(true);
    EXPECT_TRUE(picker->isVisible());
    const int glass = picker->findText(QStringLiteral("Glass"));
    picker->setCurrentIndex(glass);
    // setCurrentIndex does not emit activated in Qt, so the test emits it to stand for a user's
    // choice. That choice previews the sound and stores its name.
    emit picker->activated(glass);
    EXPECT_EQ(m_sounds, QStringList{QStringLiteral("Glass")}) << "played whatever soundEnabled says";
    EXPECT_EQ(m_defaults->stringValue(QStringLiteral("recordingStartSoundName")), QStringLiteral("Glass"));
}

TEST_F(NewSettingsViewTest, FolderChoiceKeepsWritableFoldersAndFallsBackOtherwise)
{
    QTemporaryDir writable;
    // A writable folder is stored as a file URL, and the field shows it as a local path. The probe
    // file is removed and no banner is shown.
    m_view->folderChosen(writable.path());
    EXPECT_EQ(m_defaults->stringValue(QStringLiteral("saveRecordingsFolder")),
              QUrl::fromLocalFile(writable.path()).toString());
    EXPECT_EQ(m_view->folderField()->text(), writable.path());
    EXPECT_TRUE(QDir(writable.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "no test file is left";
    EXPECT_TRUE(m_banners.isEmpty());

    // Cancelled: nothing changes.
    m_view->folderChosen(std::nullopt);
    EXPECT_EQ(m_view->folderField()->text(), writable.path());

    // /proc/self fails the write check, so the store and the field fall back to the default
    // recordings folder, and the fallback banner shows for 5 seconds.
    m_view->folderChosen(QStringLiteral("/proc/self"));
    EXPECT_EQ(m_defaults->stringValue(QStringLiteral("saveRecordingsFolder")),
              AppConstants::defaultRecordingsFolderURL().toString());
    EXPECT_EQ(m_view->folderField()->text(), AppConstants::defaultRecordingsFolderURL().toLocalFile());
    EXPECT_EQ(m_banners, QStringList{AppConstants::localizedFolderWriteFallback() + QStringLiteral(" / 5")});
}

TEST(FolderWriteTestTest, AFileOrLinkAlreadyThereIsNeitherFollowedNorTruncated)
{
    QTemporaryDir folder;
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("victim"));
    QFile victim(target);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep me");
    victim.close();
    const QString testFile = folder.filePath(QString::fromLatin1(FolderWriteTest::kFileName));
    // Places a symbolic link under the probe's file name that points at a file in another folder.
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(testFile).constData()), 0);
    // run reports a problem here, yet the linked file keeps its content and the link itself stays.
    EXPECT_TRUE(FolderWriteTest::run(folder.path()).has_value());
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(QFileInfo(testFile).isSymLink()) << "what was there is left alone";

    QTemporaryDir clean;
    // In an empty folder, run reports nothing and leaves no probe file behind.
    EXPECT_FALSE(FolderWriteTest::run(clean.path()).has_value());
    EXPECT_FALSE(QFileInfo::exists(clean.filePath(QString::fromLatin1(FolderWriteTest::kFileName))));
}

} // namespace
