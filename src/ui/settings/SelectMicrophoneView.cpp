/*
 * MicrophonePickerView mirrors MicrophoneManager's device list in a combo box. It rebuilds on
 * micsChanged and selectedMicChanged and after every user pick. m_shown holds the devices in item
 * order, so an item index maps straight to a device. When the pointer enters the picker it asks
 * for a device refresh unless a recording is running. SelectMicrophoneView only stacks a bold
 * heading above the picker.
 */
#include "ui/settings/SelectMicrophoneView.h"

#include "audio/MicrophoneManager.h"
#include "core/Localization.h"
#include "core/LogManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

MicrophonePickerView::MicrophonePickerView(MicrophoneManager &manager, std::function<std::optional<bool>()> isRecording,
                                           QWidget *parent)
    : QComboBox(parent), m_manager(manager), m_isRecording(std::move(isRecording))
{
    setObjectName(QStringLiteral("microphone-picker"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(&m_manager, &MicrophoneManager::micsChanged, this, &MicrophonePickerView::rebuild);
    connect(&m_manager, &MicrophoneManager::selectedMicChanged, this, &MicrophonePickerView::rebuild);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // activated carries the item index; the bounds check rejects -1 and any index past
        // m_shown.
        if (index < 0 || index >= m_shown.size())
            return;
        m_manager.setSystemDefaultInputDevice(m_shown.at(index), MicSelectionOrigin::user);
        // The selection shown stays the manager's until it selects the device.
        rebuild();
    });
    rebuild();
}

QString MicrophonePickerView::itemText(const MicDevice &device)
{
    return device.name + QStringLiteral(" (") + rawValue(device.transportType) + QLatin1Char(')');
}

MicDevice MicrophonePickerView::currentDevice(const QList<MicDevice> &mics, const MicDevice &selectedMic)
{
    // For example, with mics [A, B] and selected C this gives A. With no mics it gives C, whose
    // indexOf in the empty list is -1, so no item is current.
    if (mics.contains(selectedMic))
        return selectedMic;
    if (!mics.isEmpty())
        return mics.first();
    return selectedMic;
}

void MicrophonePickerView::rebuild()
{
    // Keeps clear() and the refill from emitting the combo box's index-change signals while the
    // items are replaced.
    const QSignalBlocker blocker(this);
    m_shown = m_manager.mics();
    clear();
    for (const MicDevice &device : m_shown)
        addItem(itemText(device));
    setCurrentIndex(int(m_shown.indexOf(currentDevice(m_shown, m_manager.selectedMic()))));
}

void MicrophonePickerView::refreshDevicesUnlessRecording()
{
    // An empty function is handled the same as a none answer: the error is logged and no refresh
    // is made.
    const std::optional<bool> recording = m_isRecording ? m_isRecording() : std::nullopt;
    if (!recording) {
        LogManager::shared().log(LogLevel::error,
                                 QStringLiteral("unwrappedAppDelegate() - AppDelegate.shared is nil. Make sure it's "
                                                "assigned in applicationDidFinishLaunching."));
        return;
    }
    if (*recording)
        return;
    // The list itself is rebuilt only if the manager then emits micsChanged or selectedMicChanged,
    // through the constructor's connections.
    m_manager.refreshMicDevices(QStringLiteral("SelectMicrophoneView.MicroPhonePickerView()"), false);
}

void MicrophonePickerView::enterEvent(QEnterEvent *event)
{
    QComboBox::enterEvent(event);
    refreshDevicesUnlessRecording();
}

SelectMicrophoneView::SelectMicrophoneView(MicrophoneManager &manager, std::function<std::optional<bool>()> isRecording,
                                           QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *title = new QLabel(localized("Microphone", "Label for section"), this);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);
    m_picker = new MicrophonePickerView(manager, std::move(isRecording), this);
    // Left alignment keeps the picker at the content-sized width given by AdjustToContents instead
    // of stretching it across the column.
    column->addWidget(m_picker, 0, Qt::AlignLeft);
}
