#pragma once

#include "input/InputTestFixture.h"

#include "ai/IntelligenceViewModel.h"
#include "core/AppConstants.h"
#include "core/AppStorageStore.h"
#include "ui/settings/ShortcutEditorEnvironment.h"

#include <QCoreApplication>

#include <memory>

// The input fixture (real store file, settings, hot-key managers on a fake hook) plus what the
// shortcut editor adds: the stored languages and the AI catalogue.
class SettingsFixture : public InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        m_storage = std::make_unique<AppStorageStore>(*m_defaults);
        m_catalogue = std::make_unique<IntelligenceViewModel>(*m_context, *m_defaults);
    }
    void TearDown() override
    {
        settle();
        m_catalogue.reset();
        m_storage.reset();
        InputFixture::TearDown();
    }

    ShortcutEditorEnvironment environment()
    {
        return ShortcutEditorEnvironment{*m_context,
                                         *m_keyboard,
                                         *m_mouse,
                                         *m_tap,
                                         *m_storage,
                                         m_catalogue.get(),
                                         [this] { return m_aiListsLoaded; }};
    }

    // Runs the queued saves and the coalesced change notices.
    static void settle()
    {
        for (int i = 0; i < 6; ++i)
            QCoreApplication::processEvents();
    }

    static LocalizedLanguage language(const QString &code)
    {
        for (const LocalizedLanguage &entry : AppConstants::languages()) {
            if (entry.code == code)
                return entry;
        }
        return {};
    }

    std::unique_ptr<AppStorageStore> m_storage;
    std::unique_ptr<IntelligenceViewModel> m_catalogue;
    bool m_aiListsLoaded = true;
};
