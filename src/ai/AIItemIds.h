#pragma once

#include "ai/BuiltInPrompt.h"
#include "ai/HardCodedItem.h"
#include "ai/PostProcess.h"
#include "ai/ToneOfVoice.h"

#include "core/LocalizedLanguage.h"

#include <QString>
#include <QUuid>

#include <optional>

// Resolving an AI item id to its item, one kind at a time. The hashed ids are computed once.
namespace AIItemIds {

std::optional<HardCodedItem> hardCodedItem(const QString &id);
std::optional<BuiltInPrompt> builtInPrompt(const QString &id);
std::optional<PostProcess> postProcess(const QString &id);
std::optional<ToneOfVoice> toneOfVoice(const QString &id);
// The first entry of the fixed language table with that code.
std::optional<LocalizedLanguage> language(const QString &code);

// A preset's id: its uuid as upper-case text with hyphens.
QString presetId(const QUuid &uuid);

} // namespace AIItemIds
