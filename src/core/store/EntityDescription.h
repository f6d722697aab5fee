#pragma once

#include "core/store/AttributeDescription.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

class ManagedObject;

// One entity of the store: its name (also the table's name), its attributes (the table's columns,
// in this order) and how to make an object of its class.
class EntityDescription {
public:
    using Factory = std::shared_ptr<ManagedObject> (*)();

    EntityDescription(QString name, std::vector<AttributeDescription> attributes, Factory factory)
        : m_name(std::move(name)), m_attributes(std::move(attributes)), m_factory(factory)
    {
    }

    const QString &name() const { return m_name; }
    const std::vector<AttributeDescription> &attributes() const { return m_attributes; }
    const AttributeDescription &attribute(int index) const { return m_attributes[size_t(index)]; }
    int attributeCount() const { return int(m_attributes.size()); }

    // Index of the named attribute, or -1.
    int indexOf(QStringView name) const
    {
        for (size_t i = 0; i < m_attributes.size(); ++i) {
            if (m_attributes[i].name == name)
                return int(i);
        }
        return -1;
    }

    std::shared_ptr<ManagedObject> makeObject() const { return m_factory(); }

private:
    QString m_name;
    std::vector<AttributeDescription> m_attributes;
    Factory m_factory;
};
