/*
 * Reads the first present battery under a power_supply folder tree, and whether any mains supply
 * is online, into one PowerSourceDescription. readFirstPowerSource() posts the synchronous read()
 * to the event loop, so the callback always runs later and never inside the call.
 */
#include "platform/dbus/SysfsPowerSources.h"

#include <QDir>
#include <QFile>
#include <QTimer>

namespace {
// Returns an attribute file's trimmed text, or an empty string when it cannot be opened; an empty
// result then matches none of the expected values below.
QString readAttribute(const QString &folder, const char *name)
{
    QFile file(folder + u'/' + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).trimmed();
}
} // namespace

SysfsPowerSources::SysfsPowerSources(QString root, QObject *parent) : PowerSources(parent), m_root(std::move(root)) {}

void SysfsPowerSources::readFirstPowerSource(ReadCallback done)
{
    // Answer from the event loop like the bus-backed reader does, so callers see one behaviour.
    QTimer::singleShot(0, this, [this, done = std::move(done)] { done(read()); });
}

std::optional<PowerSourceDescription> SysfsPowerSources::read() const
{
    const QDir dir(m_root);
    if (!dir.exists())
        return std::nullopt;
    bool mainsOnline = false;
    bool haveMains = false;
    std::optional<QString> batteryFolder;
    // Entries come sorted by name, so with BAT0 and BAT1 both present, BAT0 is the one described.
    for (const QString &entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString folder = dir.filePath(entry);
        const QString type = readAttribute(folder, "type");
        if (type == QLatin1String("Mains")) {
            haveMains = true;
            // Several mains supplies combine with OR: one whose online reads 1 is enough.
            mainsOnline = mainsOnline || readAttribute(folder, "online") == QLatin1String("1");
        } else if (type == QLatin1String("Battery") && !batteryFolder &&
                   readAttribute(folder, "present") != QLatin1String("0")) {
            // Only an explicit 0 in present excludes a battery; one without a readable present
            // file is kept.
            batteryFolder = folder;
        }
    }
    if (!batteryFolder)
        return std::nullopt;

    PowerSourceDescription description;
    description.name = QDir(*batteryFolder).dirName();
    const QString status = readAttribute(*batteryFolder, "status");
    const bool discharging = status == QLatin1String("Discharging");
    // A mains supply, when there is one, decides; without one, only the status Discharging means
    // battery power, so Charging, Full or an unreadable status read as AC.
    const bool onBattery = haveMains ? !mainsOnline : discharging;
    description.state = QLatin1String(onBattery ? kBatteryPower : kACPower);
    bool ok = false;
    // capacity holds a percentage, hence the fixed maximum of 100; a missing or non-numeric value
    // leaves both capacity fields unset.
    const qint64 capacity = readAttribute(*batteryFolder, "capacity").toLongLong(&ok);
    if (ok) {
        description.currentCapacity = capacity;
        description.maxCapacity = 100;
    }
    return description;
}
