/*
 * Tests for three settings panes. The microphone picker's static helpers are checked as plain
 * functions. ServerVariablesView edits the list of transcription languages kept in the fixture's
 * m_storage, and it is checked after each emitted selection or button click with a settle.
 * MainTabView is checked for how it shares height among the four widgets it receives.
 */
#include "ui/settings/SettingsFixture.h"

#include "ui/main/LanguagePickerView.h"
#include "ui/settings/MainTabView.h"
#include "ui/settings/SelectMicrophoneView.h"
#include "ui/settings/ServerVariablesView.h"

#include <QComboBox>
#include <QLabel>
#include <QToolButton>

namespace {

TEST(MicrophonePickerViewTest, SelectionIsTheSelectedMicWhenListedElseTheFirst)
{
    // builtIn and usb share the name "Mic" and differ in transport.
    const MicDevice builtIn{1, QStringLiteral("Mic"), MicDeviceTransportType::builtin};
    const MicDevice usb{2, QStringLiteral("Mic"), MicDeviceTransportType::usb};
    const MicDevice gone{9, QStringLiteral("Unplugged"), MicDeviceTransportType::usb};
    struct Case {
        QList<MicDevice> mics;
        MicDevice selected;
        MicDevice shown;
    };
    // A listed selection is shown as is, and an unlisted one falls back to the first listed
    // device. With an empty list, the selection is returned unchanged, even a default-built
    // device.
    const Case cases[] = {
        {{builtIn, usb}, usb, usb},
        {{builtIn, usb}, gone, builtIn},
        {{}, gone, gone},
        {{}, MicDevice{}, MicDevice{}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MicrophonePickerView::currentDevice(c.mics, c.selected), c.shown) << c.selected.name.toStdString();
    // Same name, different transport: two entries told apart by their text.
    EXPECT_EQ(MicrophonePickerView::itemText(builtIn), QStringLiteral("Mic (Built-in)"));
    EXPECT_EQ(MicrophonePickerView::itemText(usb), QStringLiteral("Mic (USB)"));
}

class ServerVariablesViewTest : public SettingsFixture {};

TEST_F(ServerVariablesViewTest, AddRemoveAndPruneKeepTheStoredListAndTheHeadline)
{
    // Seeded with "en", the pane shows one entry picker beside the separate adding picker.
    m_storage->setLocalizedTranslationLanguages({language(QStringLiteral("en"))});
    ServerVariablesView pane(*m_storage);
    pane.show();
    EXPECT_EQ(pane.headlineLabel()->text(), QStringLiteral("Languages used for transcription (1)"));
    ASSERT_EQ(pane.entryPickers().size(), 1);
    EXPECT_LE(pane.addingPicker()->maximumWidth(), ServerVariablesView::kAddingPickerMaximumWidth);

    // Each choice in the adding picker appends a language to the stored list. The adding picker
    // then resets to an empty selection.
    emit pane.addingPicker()->selectedLanguageChanged(language(QStringLiteral("de")));
    settle();
    emit pane.addingPicker()->selectedLanguageChanged(language(QStringLiteral("fr")));
    settle();
    EXPECT_EQ(m_storage->localizedTranslationLanguages(),
              (QList<LocalizedLanguage>{language(QStringLiteral("en")), language(QStringLiteral("de")),
                                        language(QStringLiteral("fr"))}));
    EXPECT_EQ(pane.headlineLabel()->text(), QStringLiteral("Languages used for transcription (3)"));
    EXPECT_TRUE(pane.addingPicker()->selectedLanguage().code.isEmpty());

    // The middle one goes; the later one moves up.
    pane.removeButtons().at(1)->click();
    settle();
    EXPECT_EQ(m_storage->localizedTranslationLanguages(),
              (QList<LocalizedLanguage>{language(QStringLiteral("en")), language(QStringLiteral("fr"))}));
    // Changing an entry keeps its place.
    emit pane.entryPickers().at(0)->selectedLanguageChanged(language(QStringLiteral("it")));
    settle();
    EXPECT_EQ(m_storage->localizedTranslationLanguages().at(0).code, QStringLiteral("it"));

    // An empty entry written by someone else disappears.
    m_storage->setLocalizedTranslationLanguages(
        {language(QStringLiteral("it")), LocalizedLanguage{}, language(QStringLiteral("fr"))});
    // A list written straight to the store is pruned by the pane: the empty entry is dropped, and
    // two languages remain.
    settle();
    EXPECT_EQ(m_storage->localizedTranslationLanguages().size(), 2);
    EXPECT_EQ(pane.headlineLabel()->text(), QStringLiteral("Languages used for transcription (2)"));

    // Removing everything leaves only the adding item.
    pane.removeButtons().at(0)->click();
    // After the first removal the remaining entry moves to index 0, so the same index removes it
    // too.
    settle();
    pane.removeButtons().at(0)->click();
    settle();
    EXPECT_TRUE(m_storage->localizedTranslationLanguages().isEmpty());
    EXPECT_TRUE(pane.entryPickers().isEmpty());
    // The pane's height stays within kMaximumHeight.
    EXPECT_LE(pane.height(), ServerVariablesView::kMaximumHeight);
}

TEST(MainTabViewTest, OnlyTheShortcutEditorGrows)
{
    auto *login = new QLabel(QStringLiteral("login"));
    auto *editor = new QWidget();
    auto *microphone = new QComboBox();
    auto *languages = new QWidget();
    // The tab receives the login, editor, microphone and languages widgets in that order.
    MainTabView tab(login, editor, microphone, languages);
    tab.resize(800, 500);
    tab.show();
    QCoreApplication::processEvents();
    const int loginHeight = login->height();
    const int microphoneHeight = microphone->height();
    const int editorHeight = editor->height();
    EXPECT_EQ(languages->height(), MainTabView::kLanguagesHeight);
    tab.resize(800, 800);
    QCoreApplication::processEvents();
    // The 300 extra pixels go entirely to the editor. The login label and the microphone box keep
    // their heights, and the languages widget stays at kLanguagesHeight.
    EXPECT_EQ(editor->height(), editorHeight + 300);
    EXPECT_EQ(login->height(), loginHeight);
    EXPECT_EQ(microphone->height(), microphoneHeight);
    EXPECT_EQ(languages->height(), MainTabView::kLanguagesHeight);
    // Some descendant of the tab carries the object name "hotkey-editor-view".
    EXPECT_TRUE(tab.findChild<QWidget *>(QStringLiteral("hotkey-editor-view")));
}

} // namespace
