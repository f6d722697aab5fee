/*
 * Describes the IntelligencePreset entity: five columns in Attribute enum order, the order column
 * defaulting to 0, and a factory that makes an empty IntelligencePreset.
 */
#include "core/store/IntelligencePreset.h"

const EntityDescription &IntelligencePreset::entityDescription()
{
    // Built once on first call and reused by every later call.
    static const EntityDescription entity(
        QStringLiteral("IntelligencePreset"),
        {
            {QStringLiteral("uuid"), AttributeType::uuid, {}},
            {QStringLiteral("order"), AttributeType::int16, 0},
            {QStringLiteral("title"), AttributeType::text, {}},
            {QStringLiteral("model"), AttributeType::text, {}},
            {QStringLiteral("prompt"), AttributeType::text, {}},
        },
        []() -> std::shared_ptr<ManagedObject> { return std::make_shared<IntelligencePreset>(); });
    return entity;
}

// Each instance is bound to the shared description built above.
IntelligencePreset::IntelligencePreset() : ManagedObject(entityDescription()) {}
