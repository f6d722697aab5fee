/*
 * Shared scaffolding for the AI window tests. FakeResultsActions stands in for the application and
 * records every request the results window makes. AIWindowTest clears the related settings and
 * gives each setup its own store file inside a temporary directory. addPreset writes presets
 * straight into that store, so a view or catalogue built afterwards finds them.
 */
#pragma once

#include "ai/IntelligenceViewModel.h"
#include "ui/ai/IntelligenceResultsActions.h"

#include "core/UserDefaults.h"
#include "core/store/IntelligencePreset.h"
#include "core/store/PersistenceController.h"

#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

// Records what the results window asks of the application.
struct FakeResultsActions : IntelligenceResultsActions {
    // One recorded request. The defaulted equality lets tests compare whole lists against expected
    // ones.
    struct Run {
        QString itemId;
        QString text;
        bool switchToPreviousApp = false;
        bool expectingCompletion = false;
        friend bool operator==(const Run &, const Run &) = default;
    };
    QList<Run> runs;
    QList<Run> pastes;
    QList<Run> inEditor;
    int closes = 0;
    int presetTabs = 0;
    int idles = 0;
    // Optional hook run after a close is counted, so a fixture can forward the request to a real
    // controller.
    std::function<void()> onClose;

    void executeActionForItemWithText(const QString &itemId, const QString &text, bool switchToPreviousApp,
                                      bool expectingCompletion,
                                      std::optional<IntelligenceActionCompletionType>) override
    {
        runs.append({itemId, text, switchToPreviousApp, expectingCompletion});
    }
    void pasteToPreviousWindowThenClose(const QString &text, bool switchToPreviousApp) override
    {
        // A paste carries no item id, so it is recorded with an empty itemId and
        // expectingCompletion false.
        pastes.append({QString(), text, switchToPreviousApp, false});
    }
    void runItemInEditor(const QString &itemId, const QString &text) override
    {
        inEditor.append({itemId, text, false, false});
    }
    void closeIntelligenceResultsWindow() override
    {
        ++closes;
        if (onClose)
            onClose();
    }
    void showAIPresetsTab() override { ++presetTabs; }
    // Counted as idles, because the tests read each call as the application returning to idle.
    void setupMenuWithMainMenu() override { ++idles; }
};

// A temporary store, the standard settings reset and helpers to plant presets.
class AIWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults &defaults = UserDefaults::standard();
        for (const char *key :
             {IntelligenceViewModel::kAiLocalizedTranslationLanguages, "intelligenceResultsView_selectedItemId",
              "intelligenceResultsViewFrame", "showAIResultsViewAtCursorPosition", "localizedTranslationLanguages"})
            defaults.remove(QString::fromLatin1(key));
        // A fresh file each time (a table of cases sets up once per case).
        persistence.reset();
        // The previous controller is released before the new one opens. The counter makes the
        // names Persistence-1.sqlite, Persistence-2.sqlite and so on. storePath reuses the already
        // incremented number, so it names the same file.
        persistence = std::make_unique<PersistenceController>(
            dir.filePath(QStringLiteral("Persistence-%1.sqlite").arg(++m_stores)));
        storePath = dir.filePath(QStringLiteral("Persistence-%1.sqlite").arg(m_stores));
    }

    // The default uuid is evaluated on every call, so each preset gets a new one unless the caller
    // passes one or nullopt.
    std::shared_ptr<IntelligencePreset> addPreset(qint16 order, const std::optional<QString> &title,
                                                  const std::optional<QString> &prompt,
                                                  const std::optional<QString> &model,
                                                  std::optional<QUuid> uuid = QUuid::createUuid())
    {
        auto preset = persistence->viewContext().insertNewObject<IntelligencePreset>();
        preset->setOrder(order);
        preset->setTitle(title);
        preset->setPrompt(prompt);
        preset->setModel(model);
        preset->setUuid(uuid);
        // Saving at once means a pane, catalogue or fresh connection opened later reads the row.
        // The expectation treats a false save() result as success.
        EXPECT_FALSE(persistence->viewContext().save());
        return preset;
    }

    QTemporaryDir dir;
    QString storePath;
    std::unique_ptr<PersistenceController> persistence;

private:
    int m_stores = 0;
};
