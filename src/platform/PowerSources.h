#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// One power source as the log describes it: state ("AC Power" / "Battery Power"), name and capacity.
struct PowerSourceDescription {
    QString state;
    QString name;
    std::optional<qint64> currentCapacity;
    std::optional<qint64> maxCapacity;
};

// The machine's power sources. Reads are asynchronous (the system bus must not block the GUI thread);
// `changed()` fires whenever the system reports a power-source change.
class PowerSources : public QObject {
    Q_OBJECT

public:
    static constexpr auto kACPower = "AC Power";
    static constexpr auto kBatteryPower = "Battery Power";

    using ReadCallback = std::function<void(std::optional<PowerSourceDescription>)>;

    using QObject::QObject;

    // Calls `done` once, on this object's thread, with the first power source or nullopt when there is none.
    virtual void readFirstPowerSource(ReadCallback done) = 0;

    // UPower on the system bus; reads fall back to the kernel's sysfs view when UPower does not answer.
    static std::unique_ptr<PowerSources> createDefault();

signals:
    void changed();
};
