/*
 * Describes the Substitution entity once: three attributes with no default, isBlankNew defaulting
 * to false, and a factory that creates Substitution objects.
 */
#include "core/store/Substitution.h"

const EntityDescription &Substitution::entityDescription()
{
    static const EntityDescription entity(
        QStringLiteral("Substitution"),
        {
            {QStringLiteral("input"), AttributeType::text, {}},
            {QStringLiteral("output"), AttributeType::text, {}},
            {QStringLiteral("timestamp"), AttributeType::date, {}},
            {QStringLiteral("isBlankNew"), AttributeType::boolean, false},
        },
        []() -> std::shared_ptr<ManagedObject> { return std::make_shared<Substitution>(); });
    return entity;
}

// Every instance is built on the one shared static description.
Substitution::Substitution() : ManagedObject(entityDescription()) {}
