/*
 * Tests IntelligenceResultsView, the grid of AI actions shown with the generated text. It checks
 * which rows and buttons appear for the catalogue and settings, how each key moves or runs the
 * selection, what clicks do, and how translation languages are added and removed. makeView stores
 * the starting selection in the settings before building a view. press calls the view's key
 * handler directly, so key tests need no window or focus. FakeResultsActions records every
 * request, and tests compare those records against expected lists.
 */
#include "ui/ai/IntelligenceResultsView.h"

#include "ai/AIItemIds.h"
#include "ai/BuiltInPrompt.h"
#include "ai/HardCodedItem.h"
#include "ai/PostProcess.h"
#include "ai/ToneOfVoice.h"
#include "ui/ai/AIWindowTestSupport.h"
#include "ui/main/LanguagePickerView.h"

#include "core/AppConstants.h"
#include "core/system/SystemServices.h"
#include "doubles/FakeKeyChordPoster.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QTest>
#include <QTextEdit>

namespace {

const QString kText = QStringLiteral("hello ai");

QString editorId()
{
    return itemId(HardCodedItem::editor);
}
QString useAsIsId()
{
    return itemId(HardCodedItem::useAsIs);
}
QString dialogId()
{
    return itemId(HardCodedItem::showActionsDialog);
}

// For an unknown code, this returns a language carrying just that code, so comparisons still see
// it.
LocalizedLanguage byCode(const QString &code)
{
    for (const LocalizedLanguage &language : AppConstants::languages()) {
        if (language.code == code)
            return language;
    }
    return LocalizedLanguage{code, QString(), QString(), QString()};
}

class IntelligenceResultsViewTest : public AIWindowTest {
protected:
    // The catalogue is built once and reused until a test resets it. Resetting it lets the next
    // view see presets added since.
    std::unique_ptr<IntelligenceResultsView> makeView(const QString &selection = QString())
    {
        if (!catalogue)
            catalogue = std::make_unique<IntelligenceViewModel>(persistence->viewContext(), UserDefaults::standard());
        // Written before construction, because the view takes its first selection from this key.
        UserDefaults::standard().setValue(QString::fromLatin1(IntelligenceResultsView::kSelectedItemIdKey), selection);
        return std::make_unique<IntelligenceResultsView>(kText, *catalogue, actions, UserDefaults::standard());
    }

    // Bypasses widget event delivery. The result tells whether the view claimed the key.
    static bool press(IntelligenceResultsView &view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return view.handleKeyEvent(event);
    }

    // Sums the buttons drawn as selected over all six rows.
    static int selectedCount(const IntelligenceResultsView &view)
    {
        int count = 0;
        for (const auto row : {IntelligenceRow::builtIn, IntelligenceRow::postProcess, IntelligenceRow::tone,
                               IntelligenceRow::translate, IntelligenceRow::custom, IntelligenceRow::other}) {
            for (const QAbstractButton *button : view.itemButtons(row))
                count += IntelligenceResultsView::isShownSelected(button) ? 1 : 0;
        }
        return count;
    }

    static QStringList titles(const IntelligenceResultsView &view, IntelligenceRow row)
    {
        QStringList result;
        for (const QAbstractButton *button : view.itemButtons(row))
            result.append(button->text());
        return result;
    }

    std::unique_ptr<IntelligenceViewModel> catalogue;
    FakeResultsActions actions;
};

TEST_F(IntelligenceResultsViewTest, SectionsItemsAndTheSelectionBorderFollowTheCatalogue)
{
    struct Case {
        const char *name;
        bool noLanguages;
        bool presets;
        QString selection; // "" / "tone" / "preset" / "unknown"
        int translate;
        int custom;
        int selected;
    };
    // The default language count, which is the translate row's size unless the languages are
    // cleared.
    const int n = int(defaultTranslationLanguages().size());
    const Case cases[] = {
        {"defaults, nothing selected", false, false, QString(), n, 0, 0},
        {"no languages, a tone selected", true, false, QStringLiteral("tone"), 0, 0, 1},
        {"presets, one selected", false, true, QStringLiteral("preset"), n, 2, 1},
        {"a stored selection matching nothing", false, true, QStringLiteral("unknown"), n, 2, 0},
        {"the editor selected: no button framed", false, false, QStringLiteral("editor"), n, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reruns SetUp for a fresh store and cleared settings. The catalogue is dropped
        // first so it does not outlive the store it reads.
        catalogue.reset();
        SetUp();
        if (c.noLanguages)
            UserDefaults::standard().setList<LocalizedLanguage>(
                QString::fromLatin1(IntelligenceViewModel::kAiLocalizedTranslationLanguages), {});
        std::shared_ptr<IntelligencePreset> titled;
        std::shared_ptr<IntelligencePreset> untitled;
        if (c.presets) {
            titled = addPreset(0, QStringLiteral("Shorter"), QStringLiteral("Say it shorter."),
                               QStringLiteral("emulator-standard"));
            untitled = addPreset(1, QStringLiteral("Gone"), QStringLiteral("p"), QStringLiteral("emulator-standard"));
        }
        catalogue = std::make_unique<IntelligenceViewModel>(persistence->viewContext(), UserDefaults::standard());
        // The title is cleared after the catalogue was built, so the preset is still listed and
        // the view must handle a missing title.
        if (untitled)
            untitled->setTitle(std::nullopt); // emptied elsewhere, not yet refetched
        // The table's placeholders stand for ids known only at run time, such as the first
        // preset's uuid.
        QString selection = c.selection;
        if (selection == QLatin1String("tone"))
            selection = itemId(ToneOfVoice::fun);
        else if (selection == QLatin1String("preset"))
            selection = AIItemIds::presetId(*titled->uuid());
        else if (selection == QLatin1String("unknown"))
            selection = QStringLiteral("no-such-item");
        else if (selection == QLatin1String("editor"))
            selection = editorId();
        const auto view = makeView(selection);

        // The fixed row sizes are four built-in prompts, five post-process items and seven tones.
        EXPECT_EQ(view->itemButtons(IntelligenceRow::builtIn).size(), 4);
        EXPECT_EQ(titles(*view, IntelligenceRow::builtIn).first(),
                  emoji(BuiltInPrompt::askAI) + title(BuiltInPrompt::askAI));
        EXPECT_EQ(view->itemButtons(IntelligenceRow::postProcess).size(), 5);
        EXPECT_EQ(view->itemButtons(IntelligenceRow::tone).size(), 7);
        EXPECT_EQ(view->itemButtons(IntelligenceRow::translate).size(), c.translate);
        EXPECT_EQ(view->removeLanguageButtons().size(), c.translate);
        EXPECT_NE(view->addLanguagePicker(), nullptr);
        EXPECT_EQ(view->itemButtons(IntelligenceRow::custom).size(), c.custom);
        EXPECT_NE(view->presetsButton(), nullptr);
        EXPECT_EQ(titles(*view, IntelligenceRow::other),
                  QStringList{QStringLiteral(u"\U0001F4CC") + QStringLiteral("Use as is")});
        if (c.presets) {
            EXPECT_EQ(titles(*view, IntelligenceRow::custom),
                      (QStringList{QStringLiteral("Shorter"), QStringLiteral("??")}));
        }
        if (!c.noLanguages) {
            EXPECT_EQ(titles(*view, IntelligenceRow::translate).first(),
                      byCode(defaultTranslationLanguages().first().code).displayName());
        }
        // A stored selection that matches no button, or that is the editor, frames none.
        EXPECT_EQ(selectedCount(*view), c.selected);
        EXPECT_EQ(view->isEditorActive(), c.selection == QLatin1String("editor"));
        // The editor accepts typing only while it is the selection.
        EXPECT_EQ(view->editor()->isReadOnly(), c.selection != QLatin1String("editor"));
        EXPECT_GE(view->minimumWidth(), 640);
        EXPECT_GE(view->minimumHeight(), 480);
        // Every appearance returns the application to idle.
        EXPECT_GE(actions.idles, 1);
    }
}

TEST_F(IntelligenceResultsViewTest, KeyTable)
{
    const QString firstLanguage = defaultTranslationLanguages().first().code;
    const QString tone = itemId(ToneOfVoice::fun);
    const QString askAI = itemId(BuiltInPrompt::askAI);
    using Run = FakeResultsActions::Run;
    struct Case {
        const char *name;
        QString start;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool handled;
        QString selection;
        std::optional<Run> run;
        std::optional<Run> paste;
        bool closed;
    };
    // Each case starts a new view at start, sends one key, then checks whether it was handled, the
    // new selection, runs, pastes and closes. Runs carry switchToPreviousApp true and
    // expectingCompletion false. Ctrl+Return pastes with no item id and keeps the window open.
    // Return with Alt or Shift, Shift+Tab and Ctrl+Z stay unhandled, so the editor can use them.
    // Return with nothing, the editor or an unknown id selected is claimed but runs nothing.
    const Case cases[] = {
        {"Return runs the selection and closes", tone, Qt::Key_Return, Qt::NoModifier, true, tone,
         Run{tone, kText, true, false}, std::nullopt, true},
        {"keypad Enter counts as Return", tone, Qt::Key_Enter, Qt::KeypadModifier, true, tone,
         Run{tone, kText, true, false}, std::nullopt, true},
        {"Return with use as is pastes as is and closes", useAsIsId(), Qt::Key_Return, Qt::NoModifier, true,
         useAsIsId(), Run{useAsIsId(), kText, true, false}, std::nullopt, true},
        {"Return with the dialog item reopens", dialogId(), Qt::Key_Return, Qt::NoModifier, true, dialogId(),
         Run{dialogId(), kText, true, false}, std::nullopt, true},
        {"Return with nothing selected runs nothing, stays", QString(), Qt::Key_Return, Qt::NoModifier, true, QString(),
         std::nullopt, std::nullopt, false},
        {"Return with the editor runs nothing, stays", editorId(), Qt::Key_Return, Qt::NoModifier, true, editorId(),
         std::nullopt, std::nullopt, false},
        {"Return with an unknown id runs nothing, stays", QStringLiteral("gone"), Qt::Key_Return, Qt::NoModifier, true,
         QStringLiteral("gone"), std::nullopt, std::nullopt, false},
        {"Ctrl+Return pastes, stays, keeps the selection", tone, Qt::Key_Return, Qt::ControlModifier, true, tone,
         std::nullopt, Run{QString(), kText, true, false}, false},
        {"Alt+Return does nothing", tone, Qt::Key_Return, Qt::AltModifier, false, tone, std::nullopt, std::nullopt,
         false},
        {"Shift+Return does nothing", tone, Qt::Key_Return, Qt::ShiftModifier, false, tone, std::nullopt, std::nullopt,
         false},
        {"Escape closes without running", tone, Qt::Key_Escape, Qt::NoModifier, true, tone, std::nullopt, std::nullopt,
         true},
        {"Tab selects the next item", editorId(), Qt::Key_Tab, Qt::NoModifier, true, askAI, std::nullopt, std::nullopt,
         false},
        {"Shift+Tab does nothing", editorId(), Qt::Key_Backtab, Qt::ShiftModifier, false, editorId(), std::nullopt,
         std::nullopt, false},
        {"Ctrl+Z is the editor's own", tone, Qt::Key_Z, Qt::ControlModifier, false, tone, std::nullopt, std::nullopt,
         false},
        {"Right moves to the next item", askAI, Qt::Key_Right, Qt::NoModifier, true, itemId(BuiltInPrompt(1)),
         std::nullopt, std::nullopt, false},
        {"Shift+Right moves like Right", askAI, Qt::Key_Right, Qt::ShiftModifier, true, itemId(BuiltInPrompt(1)),
         std::nullopt, std::nullopt, false},
        {"Page Down moves like Right", askAI, Qt::Key_PageDown, Qt::NoModifier, true, itemId(BuiltInPrompt(1)),
         std::nullopt, std::nullopt, false},
        {"Right from use as is wraps to the editor", useAsIsId(), Qt::Key_Right, Qt::NoModifier, true, editorId(),
         std::nullopt, std::nullopt, false},
        {"Right with nothing selected selects the editor", QString(), Qt::Key_Right, Qt::NoModifier, true, editorId(),
         std::nullopt, std::nullopt, false},
        {"Left from the first prompt selects the editor", askAI, Qt::Key_Left, Qt::NoModifier, true, editorId(),
         std::nullopt, std::nullopt, false},
        {"Left from the editor selects the dialog item", editorId(), Qt::Key_Left, Qt::NoModifier, true, dialogId(),
         std::nullopt, std::nullopt, false},
        {"Left from the dialog item wraps to use as is", dialogId(), Qt::Key_Left, Qt::NoModifier, true, useAsIsId(),
         std::nullopt, std::nullopt, false},
        {"Page Up with Ctrl moves like Left", askAI, Qt::Key_PageUp, Qt::ControlModifier, true, editorId(),
         std::nullopt, std::nullopt, false},
        {"Down from a tone selects the first language", tone, Qt::Key_Down, Qt::NoModifier, true, firstLanguage,
         std::nullopt, std::nullopt, false},
        {"Down from use as is selects the editor", useAsIsId(), Qt::Key_Down, Qt::NoModifier, true, editorId(),
         std::nullopt, std::nullopt, false},
        {"Up from the editor selects use as is", editorId(), Qt::Key_Up, Qt::NoModifier, true, useAsIsId(),
         std::nullopt, std::nullopt, false},
        {"Up from a tone selects the first transform", tone, Qt::Key_Up, Qt::AltModifier, true, itemId(PostProcess(0)),
         std::nullopt, std::nullopt, false},
        {"Down with no matching selection selects use as is", QStringLiteral("gone"), Qt::Key_Down, Qt::NoModifier,
         true, useAsIsId(), std::nullopt, std::nullopt, false},
        {"Up with nothing selected selects use as is", QString(), Qt::Key_Up, Qt::NoModifier, true, useAsIsId(),
         std::nullopt, std::nullopt, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Only the actions are reset per case; the catalogue and store are shared by all cases.
        actions = FakeResultsActions();
        const auto view = makeView(c.start);
        EXPECT_EQ(press(*view, c.key, c.modifiers), c.handled);
        EXPECT_EQ(view->selectedItemId(), c.selection);
        EXPECT_EQ(actions.runs, c.run ? QList<Run>{*c.run} : QList<Run>{});
        EXPECT_EQ(actions.pastes, c.paste ? QList<Run>{*c.paste} : QList<Run>{});
        EXPECT_EQ(actions.closes, c.closed ? 1 : 0);
        // No key in the table puts a result into the editor.
        EXPECT_TRUE(actions.inEditor.isEmpty());
    }
}

TEST_F(IntelligenceResultsViewTest, RowsWithoutAFirstItemArePassedOver)
{
    const QString tone = itemId(ToneOfVoice::fun);
    // No languages: from a tone, Down reaches the first runnable preset, or else use as is.
    UserDefaults::standard().setList<LocalizedLanguage>(
        QString::fromLatin1(IntelligenceViewModel::kAiLocalizedTranslationLanguages), {});
    // With no languages and no presets, Down from the tone row skips both empty rows and lands on
    // use as is. Up then returns to the tone row's first item, not to fun.
    auto view = makeView(tone);
    press(*view, Qt::Key_Down);
    EXPECT_EQ(view->selectedItemId(), useAsIsId());
    press(*view, Qt::Key_Up);
    EXPECT_EQ(view->selectedItemId(), itemId(ToneOfVoice(0)));

    view.reset();
    // Dropping the view and catalogue lets the next catalogue see the new preset.
    catalogue.reset();
    const auto preset =
        addPreset(0, QStringLiteral("Shorter"), QStringLiteral("Say it shorter."), QStringLiteral("emulator-standard"));
    view = makeView(tone);
    press(*view, Qt::Key_Down);
    // Down reaches the preset once the custom row has a first item.
    EXPECT_EQ(view->selectedItemId(), AIItemIds::presetId(*preset->uuid()));
    // The ring: all the way round in seven steps lands where it started.
    for (int i = 0; i < 5; ++i)
        press(*view, Qt::Key_Down);
    // Down enters each row at its first item, so the loop ends on ToneOfVoice(0) rather than fun.
    EXPECT_EQ(view->selectedItemId(), itemId(ToneOfVoice(0)));
}

TEST_F(IntelligenceResultsViewTest, WhileEditingAfterAClickTheEditorKeepsItsKeysAndTabEndsTheEditing)
{
    const QString tone = itemId(ToneOfVoice::fun);
    const auto view = makeView(tone);
    view->show();
    // A click on the viewport switches the editor to editing without changing the selection.
    QTest::mouseClick(view->editor()->viewport(), Qt::LeftButton);
    ASSERT_TRUE(view->isEditorEnabledByTapGesture());
    EXPECT_TRUE(view->isEditorActive());
    EXPECT_FALSE(view->editor()->isReadOnly());
    EXPECT_EQ(view->selectedItemId(), tone); // a click does not change the selection

    // While editing, the arrows, Page Down and Return are left to the editor: none is claimed, run
    // or closed.
    for (const int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_Return})
        EXPECT_FALSE(press(*view, key)) << key;
    EXPECT_EQ(view->selectedItemId(), tone);
    EXPECT_TRUE(actions.runs.isEmpty());
    EXPECT_EQ(actions.closes, 0);

    // The first Tab only ends editing. The second moves to the tone after fun and makes the editor
    // read-only again.
    EXPECT_TRUE(press(*view, Qt::Key_Tab));
    EXPECT_FALSE(view->isEditorEnabledByTapGesture());
    EXPECT_EQ(view->selectedItemId(), tone);
    EXPECT_TRUE(press(*view, Qt::Key_Tab));
    EXPECT_EQ(view->selectedItemId(), itemId(ToneOfVoice(int(ToneOfVoice::fun) + 1)));
    EXPECT_TRUE(view->editor()->isReadOnly());
}

TEST_F(IntelligenceResultsViewTest, ClicksRunTheItemAndARightClickPutsTheResultIntoTheEditorAsOneUndoableEdit)
{
    // Installs a fake key poster so any synthetic keystrokes would be recorded; the test expects
    // none.
    auto poster = std::make_shared<FakeKeyChordPoster>();
    SystemServices services;
    services.keyChordPoster = poster;
    AppHelpers::installSystemServices(services);

    const QString tone = itemId(ToneOfVoice::professional);
    auto view = makeView();
    view->show();
    // Tone buttons follow ToneOfVoice order, so the enum value indexes the button.
    QAbstractButton *toneButton = view->itemButtons(IntelligenceRow::tone).at(int(ToneOfVoice::professional));

    // A right click asks for the result in the editor, with switchToPreviousApp false. It selects
    // the editor instead of running or closing.
    QTest::mouseClick(toneButton, Qt::RightButton);
    ASSERT_EQ(actions.inEditor, (QList<FakeResultsActions::Run>{{tone, kText, false, false}}));
    EXPECT_TRUE(actions.runs.isEmpty());
    EXPECT_EQ(actions.closes, 0);
    EXPECT_EQ(view->selectedItemId(), editorId());
    EXPECT_TRUE(view->isEditorActive());
    EXPECT_TRUE(poster->posted.empty()); // no select-all, no paste keystroke
    EXPECT_TRUE(poster->events.empty());

    // The replacement is a single undo step: one Ctrl+Z restores both the editor text and
    // generatedText.
    view->replaceEditorText(QStringLiteral("Dear colleague, hello AI."));
    EXPECT_EQ(view->editor()->toPlainText(), QStringLiteral("Dear colleague, hello AI."));
    EXPECT_EQ(view->generatedText(), QStringLiteral("Dear colleague, hello AI."));
    QTest::keyClick(view->editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->editor()->toPlainText(), kText);
    EXPECT_EQ(view->generatedText(), kText);

    // A left click runs the item on the (current) text, selects it and closes.
    QTest::mouseClick(toneButton, Qt::LeftButton);
    // The left click passes kText, the text as it stands after the undo.
    EXPECT_EQ(actions.runs, (QList<FakeResultsActions::Run>{{tone, kText, true, false}}));
    EXPECT_EQ(actions.closes, 1);
    EXPECT_EQ(view->selectedItemId(), tone);
    EXPECT_TRUE(IntelligenceResultsView::isShownSelected(toneButton));

    // Use as is: no right-click action, the window stays.
    QTest::mouseClick(view->useAsIsButton(), Qt::RightButton);
    EXPECT_EQ(actions.runs.size(), 1);
    QTest::mouseClick(view->useAsIsButton(), Qt::LeftButton);
    EXPECT_EQ(actions.runs.last(), (FakeResultsActions::Run{useAsIsId(), kText, true, false}));
    EXPECT_EQ(actions.closes, 1);

    QTest::mouseClick(view->presetsButton(), Qt::LeftButton);
    EXPECT_EQ(actions.presetTabs, 1);
    // Restores empty services so later tests do not see the fake poster.
    AppHelpers::installSystemServices({});
}

TEST_F(IntelligenceResultsViewTest, LanguagesAreAddedWithThePickerAndRemovedWithTheirTrashButton)
{
    // The list starts with German only.
    UserDefaults::standard().setList<LocalizedLanguage>(
        QString::fromLatin1(IntelligenceViewModel::kAiLocalizedTranslationLanguages), {byCode(QStringLiteral("de"))});
    const auto view = makeView();
    ASSERT_EQ(view->itemButtons(IntelligenceRow::translate).size(), 1);

    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
    // test emits it by hand. Two event turns let queued updates and the work they queue finish.
    const auto choose = [&view](const LocalizedLanguage &language) {
        QComboBox *combo = view->addLanguagePicker()->comboBox();
        const int index = combo->findText(LanguagePickerView::choiceText(language));
        ASSERT_GE(index, 0);
        combo->setCurrentIndex(index);
        emit combo->activated(index);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    const LocalizedLanguage french = byCode(QStringLiteral("fr"));
    choose(french);
    // The picker with its empty entry offers every language; one already listed is not added twice.
    choose(byCode(QStringLiteral("de")));

    // German appears once and French follows it, in the order added.
    EXPECT_EQ(catalogue->aiLocalizedTranslationLanguages(),
              (QList<LocalizedLanguage>{byCode(QStringLiteral("de")), french}));
    ASSERT_EQ(view->itemButtons(IntelligenceRow::translate).size(), 2);
    EXPECT_EQ(view->itemButtons(IntelligenceRow::translate).last()->text(), french.displayName());
    EXPECT_TRUE(view->addLanguagePicker()->selectedLanguage().code.isEmpty()); // back to the empty entry
    // A language's item id is its code.
    EXPECT_EQ(catalogue->firstItemIdForRow(IntelligenceRow::translate), QStringLiteral("de"));

    // The first trash button removes German, and the picker still offers it afterwards.
    view->removeLanguageButtons().first()->click();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(catalogue->aiLocalizedTranslationLanguages(), (QList<LocalizedLanguage>{french}));
    EXPECT_EQ(view->itemButtons(IntelligenceRow::translate).size(), 1);
    EXPECT_GE(
        view->addLanguagePicker()->comboBox()->findText(LanguagePickerView::choiceText(byCode(QStringLiteral("de")))),
        0);
}

} // namespace
