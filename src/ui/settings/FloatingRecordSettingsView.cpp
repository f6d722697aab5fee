/*
 * Builds the settings pane for the recording animation and the floating button, with its values
 * read and written through UserDefaults. Sliders, check boxes, the position picker and the AI
 * tools list store their setting, then drive overlay previews through the Hooks callbacks. Each
 * callback is checked for emptiness before use. A queued listener on UserDefaults brings the
 * widgets back in line when a value changes elsewhere, blocking their signals so the refresh
 * writes nothing. Positions are kept per display ID from the currentDisplayID hook. While the
 * floating button is active, a dragged point for that display overrides the stored choice.
 */
#include "ui/settings/FloatingRecordSettingsView.h"

#include "ai/IntelligenceViewModel.h"
#include "core/AppConstants.h"
#include "core/LogManager.h"
#include "core/StringUtilities.h"
#include "core/UserDefaults.h"
#include "overlays/FloatingRecordView.h"
#include "overlays/FloatingRecordViewModel.h"
#include "overlays/OverlaySettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace {

// Every row's label is 240 px wide, so sliders and the picker start at the same x.
constexpr int kLabelWidth = 240;
constexpr int kValueWidth = 50;
// The list item role that holds a menu item's ID, read back in onItemChanged.
constexpr int kItemIdRole = Qt::UserRole;

// The pane's settings and their defaults while absent.
QVariant paneDefault(const QString &key)
{
    // The map is built on the first call. A key missing from it yields an invalid QVariant, so
    // setting returns invalid for that key too.
    static const QVariantMap defaults{
        {OverlaySettings::overlaySize, 112},
        {OverlaySettings::showRecordingTimer, true},
        {OverlaySettings::floatingButtonActivation, true},
        {OverlaySettings::buttonSize, 48},
        {OverlaySettings::buttonTransparency, 0},
        {OverlaySettings::showAITools, false},
        {OverlaySettings::buttonPrefersDisplay, QString()},
    };
    return defaults.value(key);
}

QVariant setting(const UserDefaults &defaults, const QString &key)
{
    const QVariant value = defaults.value(key);
    // Only an invalid value, as for a key never written, falls back to the pane default. A stored
    // false is kept as false.
    return value.isValid() ? value : paneDefault(key);
}

QLabel *headline(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// The positions a user picks from, in the picker's order ("Manually Positioned" comes first when offered).
constexpr std::array kPickablePositions{OverlayPosition::appBottomRight,    OverlayPosition::screenCenter,
                                        OverlayPosition::screenBottomRight, OverlayPosition::screenBottomLeft,
                                        OverlayPosition::screenTopRight,    OverlayPosition::screenTopLeft};

void log(const QString &text)
{
    LogManager::shared().log(LogLevel::info, text);
}

} // namespace

// One slider row. The range and step are in stored units, such as pixels, and addSliderRow divides
// them by the step.
struct FloatingRecordSettingsView::SliderSpec {
    QString key;
    QString label;
    QString tooltip;
    int minimum;
    int maximum;
    int step;
    // "%1px" or "%1%".
    QString valueText;
};

FloatingRecordSettingsView::FloatingRecordSettingsView(UserDefaults &defaults, FloatingRecordViewModel *menuModel,
                                                       IntelligenceViewModel *catalogue, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_defaults(defaults), m_menuModel(menuModel), m_catalogue(catalogue), m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("floating-record-settings-view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 24, 12, 12);
    column->setSpacing(16);

    // ---- the recording animation ----
    column->addWidget(headline(localized("Recording Animation Settings"), this));
    auto *animation = new QWidget(this);
    auto *animationRows = new QVBoxLayout(animation);
    animationRows->setContentsMargins(0, 0, 0, 0);
    animationRows->setSpacing(8);
    // Size runs from 40 to 440 px in steps of 8, so the slider has positions 5 to 55.
    m_overlaySize = addSliderRow(
        animation,
        {OverlaySettings::overlaySize, localized("Animation Size"),
         localized("Adjust the size of the recording animation overlay", "Help text for overlay size slider"), 40, 440,
         8, localized("%1px")},
        &m_overlaySizeValue);
    // addSliderRow returns the slider, whose parent is the whole row, so the row is what gets
    // added.
    animationRows->addWidget(m_overlaySize->parentWidget());

    auto *positionRow = new QWidget(animation);
    positionRow->setToolTip(
        localized("Choose where the recording animation appears on screen", "Help text for overlay position picker"));
    auto *positionLayout = new QHBoxLayout(positionRow);
    positionLayout->setContentsMargins(0, 0, 0, 0);
    auto *positionLabel = new QLabel(localized("Animation Position"), positionRow);
    positionLabel->setFixedWidth(kLabelWidth);
    positionLayout->addWidget(positionLabel);
    m_position = new QComboBox(positionRow);
    m_position->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_position->setAccessibleName(localized("Animation Position"));
    m_position->setAccessibleDescription(positionRow->toolTip());
    positionLayout->addWidget(m_position);
    positionLayout->addStretch(1);
    // activated fires only for user choices, never for the refills in reloadPositionPicker.
    connect(m_position, &QComboBox::activated, this, [this](int index) {
        const auto position = fromRawValue<OverlayPosition>(m_position->itemData(index).toString());
        // Entries hold raw position texts, and one that does not parse is ignored.
        if (position)
            setPositionForCurrentScreen(*position);
    });
    animationRows->addWidget(positionRow);

    m_timer = new QCheckBox(localized("Show Recording Timer"), animation);
    m_timer->setToolTip(
        localized("Show or hide the timer that displays recording duration", "Help text for recording timer toggle"));
    m_timer->setChecked(setting(m_defaults, OverlaySettings::showRecordingTimer).toBool());
    connect(m_timer, &QCheckBox::toggled, this,
            [this](bool on) { m_defaults.setValue(OverlaySettings::showRecordingTimer, on); });
    animationRows->addWidget(m_timer);
    column->addWidget(animation);

    column->addWidget(divider(this));

    // ---- the floating button ----
    column->addWidget(headline(AppConstants::localizedAirButton(), this));
    auto *button = new QWidget(this);
    auto *buttonRows = new QVBoxLayout(button);
    buttonRows->setContentsMargins(0, 0, 0, 0);
    buttonRows->setSpacing(8);
    m_activation = new QCheckBox(localized("Show ") + AppConstants::localizedAirButton(), button);
    m_activation->setToolTip(
        localized("Enable a floating on-screen bubble to start/stop recording or access settings"));
    m_activation->setChecked(setting(m_defaults, OverlaySettings::floatingButtonActivation).toBool());
    connect(m_activation, &QCheckBox::toggled, this, [this](bool on) {
        // The value is stored first, so floatingButtonActivationChanged and the helpers it calls
        // read the new value through setting().
        m_defaults.setValue(OverlaySettings::floatingButtonActivation, on);
        floatingButtonActivationChanged(on);
    });
    buttonRows->addWidget(m_activation);

    // Holds the size and transparency rows, so updateEnabledState can switch them together with
    // the floating button.
    m_buttonRows = new QWidget(button);
    auto *sizeRows = new QVBoxLayout(m_buttonRows);
    sizeRows->setContentsMargins(0, 0, 0, 0);
    sizeRows->setSpacing(8);
    m_buttonSize = addSliderRow(
        m_buttonRows, {OverlaySettings::buttonSize, localized("Button Size"), QString(), 16, 256, 8, localized("%1px")},
        &m_buttonSizeValue);
    sizeRows->addWidget(m_buttonSize->parentWidget());
    // A step of 1 makes the slider position equal the percentage.
    m_buttonTransparency = addSliderRow(
        m_buttonRows,
        {OverlaySettings::buttonTransparency, localized("Button Transparency"), QString(), 0, 100, 1, localized("%1%")},
        &m_buttonTransparencyValue);
    sizeRows->addWidget(m_buttonTransparency->parentWidget());
    buttonRows->addWidget(m_buttonRows);

    buttonRows->addWidget(divider(button));

    m_showAITools = new QCheckBox(localized("Show AI Tools During Recording"), button);
    m_showAITools->setToolTip(localized("Enable or disable the circular AI tools menu during active recording."));
    m_showAITools->setChecked(setting(m_defaults, OverlaySettings::showAITools).toBool());
    connect(m_showAITools, &QCheckBox::toggled, this, [this](bool on) {
        m_defaults.setValue(OverlaySettings::showAITools, on);
        showAIToolsChanged(on);
    });
    buttonRows->addWidget(m_showAITools);

    // The preview and the item list sit side by side. rebuildPreview inserts the preview at index
    // 0, to the left of the list.
    m_previewSection = new QWidget(button);
    m_previewLayout = new QHBoxLayout(m_previewSection);
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    m_previewLayout->setSpacing(16);
    m_previewLayout->setAlignment(Qt::AlignTop);
    m_items = new QListWidget(m_previewSection);
    m_items->setAccessibleName(localized("AI Tools"));
    // itemChanged also fires for check-state changes. reloadItems blocks it while refilling, so
    // only the user's ticks reach onItemChanged.
    connect(m_items, &QListWidget::itemChanged, this, &FloatingRecordSettingsView::onItemChanged);
    m_previewLayout->addWidget(m_items, 1);
    buttonRows->addWidget(m_previewSection, 1);
    column->addWidget(button, 1);

    // Both sources are optional. Without a catalogue the list stays empty. Without a menu model no
    // preview is built and ticks are ignored.
    if (m_menuModel)
        connect(m_menuModel, &FloatingRecordViewModel::itemsWithStopChanged, this,
                &FloatingRecordSettingsView::reloadItems);
    if (m_catalogue)
        connect(m_catalogue, &IntelligenceViewModel::itemsChanged, this, &FloatingRecordSettingsView::reloadItems);
    // Settings changed here or elsewhere (the floating button's menu hides it, a drag stores a point);
    // queued, so no list is rebuilt inside the handler of one of its own entries.
    connect(
        &m_defaults, &UserDefaults::valueChanged, this,
        [this](const QString &key) {
            // One key can hit several branches. floatingButtonActivation refreshes the check box
            // and also reloads the picker, whose choice depends on it.
            if (key == OverlaySettings::floatingButtonActivation) {
                // Blocking the box keeps the refresh out of the toggled handler, which would write
                // the value back and start previews again.
                const QSignalBlocker block(m_activation);
                m_activation->setChecked(setting(m_defaults, OverlaySettings::floatingButtonActivation).toBool());
                updateEnabledState();
            }
            if (key == OverlaySettings::showRecordingTimer) {
                const QSignalBlocker block(m_timer);
                m_timer->setChecked(setting(m_defaults, OverlaySettings::showRecordingTimer).toBool());
            }
            if (key == OverlaySettings::showAITools) {
                const QSignalBlocker block(m_showAITools);
                m_showAITools->setChecked(setting(m_defaults, OverlaySettings::showAITools).toBool());
                updateEnabledState();
            }
            if (key == OverlaySettings::floatingButtonActivation || key == OverlaySettings::positionPerScreen ||
                key == OverlaySettings::draggedPositionPerScreen)
                reloadPositionPicker();
            // The selected IDs are stored as one JSON text, and any change to it re-ticks the
            // list.
            if (key == FloatingRecordViewModel::kSelectedItemIDsKey)
                reloadItems();
        },
        Qt::QueuedConnection);

    // The preview, the list ticks, the picker (through refreshScreenName) and the enabled states
    // all start from the current defaults.
    rebuildPreview();
    reloadItems();
    refreshScreenName();
    updateEnabledState();
}

FloatingRecordSettingsView::~FloatingRecordSettingsView() = default;

QSlider *FloatingRecordSettingsView::addSliderRow(QWidget *parent, const SliderSpec &spec, QLabel **valueLabel)
{
    auto *row = new QWidget(parent);
    if (!spec.tooltip.isEmpty())
        row->setToolTip(spec.tooltip);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(spec.label, row);
    label->setFixedWidth(kLabelWidth);
    layout->addWidget(label);
    // The slider counts steps, so every position it can take is a whole multiple of the step.
    auto *slider = new QSlider(Qt::Horizontal, row);
    slider->setAccessibleName(spec.label);
    // The range is counted in steps, e.g. 40..440 with step 8 becomes 5..55. A bound that is not a
    // multiple of the step is truncated.
    slider->setRange(spec.minimum / spec.step, spec.maximum / spec.step);
    // A page step moves one step, the same as an arrow key.
    slider->setPageStep(1);
    const int stored = setting(m_defaults, spec.key).toInt();
    // A stored value between steps rounds to the nearest position. E.g. 115 with step 8 gives
    // position 14, while the label shows 115 until the slider next moves and stores 112.
    slider->setValue(qRound(double(stored) / spec.step));
    layout->addWidget(slider, 1);
    auto *value = new QLabel(spec.valueText.arg(stored), row);
    value->setFixedWidth(kValueWidth);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);
    *valueLabel = value;
    // spec is captured by value because the reference passed in refers to a temporary built in the
    // constructor.
    connect(slider, &QSlider::valueChanged, this, [this, value, spec](int steps) {
        const int newValue = steps * spec.step;
        value->setText(spec.valueText.arg(newValue));
        // Each movement writes at once, and onSliderMoved skips the write when the value is
        // already stored.
        onSliderMoved(spec.key, newValue);
    });
    // A value written elsewhere shows here too.
    connect(&m_defaults, &UserDefaults::valueChanged, slider, [this, slider, value, spec](const QString &key) {
        // Unlike the constructor's queued listener, this connection is direct, and its context is
        // the slider, so it ends with the slider.
        if (key != spec.key)
            return;
        const int current = setting(m_defaults, spec.key).toInt();
        // The slider moves only when it shows something other than the stored value, e.g. it stays
        // still after its own write of 112. The blocker keeps that move from writing back a
        // rounded value.
        if (slider->value() * spec.step != current) {
            const QSignalBlocker block(slider);
            slider->setValue(qRound(double(current) / spec.step));
        }
        value->setText(spec.valueText.arg(current));
    });
    return slider;
}

void FloatingRecordSettingsView::onSliderMoved(const QString &key, int stored)
{
    // An unchanged value causes no write and no preview.
    if (setting(m_defaults, key).toInt() == stored)
        return;
    m_defaults.setValue(key, stored);
    // No haptic engine on this platform: the tick of each step is left out.
    if (key == OverlaySettings::overlaySize)
        overlaySizeChanged();
    else if (key == OverlaySettings::buttonSize)
        buttonSizeChanged();
}

AppActivity FloatingRecordSettingsView::appStatus() const
{
    // Without the hook, the app counts as idle, so previews are shown and removed freely.
    return m_hooks.appStatus ? m_hooks.appStatus() : AppActivity::idle;
}

OverlayPosition FloatingRecordSettingsView::positionForCurrentScreen() const
{
    // A missing or empty display ID leaves no per-screen entry to look up, so the default position
    // is reported.
    const std::optional<QString> key = m_hooks.currentDisplayID ? m_hooks.currentDisplayID() : std::nullopt;
    if (!key || key->isEmpty())
        return OverlayPosition::appBottomRight;
    const bool activation = setting(m_defaults, OverlaySettings::floatingButtonActivation).toBool();
    // A dragged point counts only while the floating button is active, and then it wins over the
    // stored choice.
    if (activation) {
        if (OverlaySettings::draggedPoint(m_defaults, *key))
            return OverlayPosition::customDragged;
    }
    const auto positions = m_defaults.dictionary<QString>(OverlaySettings::positionPerScreen);
    const std::optional<OverlayPosition> stored =
        positions.contains(*key) ? fromRawValue<OverlayPosition>(positions.value(*key)) : std::nullopt;
    // An unparsable entry, or a stored customDragged while the button is off, falls back. E.g.
    // {"A": "customDragged"} with activation off reports appBottomRight.
    if (!stored || (*stored == OverlayPosition::customDragged && !activation))
        return OverlayPosition::appBottomRight;
    return *stored;
}

void FloatingRecordSettingsView::setPositionForCurrentScreen(OverlayPosition position)
{
    const std::optional<QString> key = m_hooks.currentDisplayID ? m_hooks.currentDisplayID() : std::nullopt;
    if (!key || key->isEmpty())
        return;
    // The map is read, changed and written back whole, so other displays' entries stay as they
    // were.
    auto positions = m_defaults.dictionary<QString>(OverlaySettings::positionPerScreen);
    positions.insert(*key, rawValue(position));
    m_defaults.setDictionary(OverlaySettings::positionPerScreen, positions);
    // A fixed position drops this display's dragged point, so the point no longer overrides the
    // choice. The defaults are synced only in this case.
    if (position != OverlayPosition::customDragged) {
        forgetDraggedPoint(*key);
        m_defaults.sync();
    }
    // With the floating button off, the choice is previewed with the recording overlay. The timer
    // removes it after kPreviewDuration if the app is still idle.
    if (!setting(m_defaults, OverlaySettings::floatingButtonActivation).toBool()) {
        resetOverlayPlacement();
        showOverlayForPreview(OverlayType::recording);
        // Each choice takes its own preview away; a newer one may still be showing by then.
        QTimer::singleShot(kPreviewDuration, this, &FloatingRecordSettingsView::removePreviewOverlayIfIdle);
    } else {
        // With the button on, this display becomes the button's preferred one, and the button is
        // previewed.
        m_defaults.setValue(OverlaySettings::buttonPrefersDisplay, *key);
        showOverlayForPreview(OverlayType::button);
    }
}

// Runs from the timer set in setPositionForCurrentScreen. Each choice starts its own timer, so
// several may fire in turn.
void FloatingRecordSettingsView::removePreviewOverlayIfIdle()
{
    // An activity begun meanwhile keeps its overlay.
    if (appStatus() == AppActivity::idle && m_hooks.removeOverlay)
        m_hooks.removeOverlay(false, true);
}

void FloatingRecordSettingsView::refreshScreenName()
{
    // Called at construction and whenever the pointer enters or leaves the pane. The picker is
    // rebuilt for whatever display the hook reports at that moment.
    m_screenName = m_hooks.currentDisplayID ? m_hooks.currentDisplayID() : std::nullopt;
    reloadPositionPicker();
}

std::vector<PickerItemWrapper> FloatingRecordSettingsView::selectableMenuItems() const
{
    std::vector<PickerItemWrapper> items;
    if (!m_catalogue)
        return items;
    // Entries without an item are skipped, and the rest keep the catalogue's order.
    for (const IntelligenceViewModel::OrderedItem &entry : m_catalogue->orderedActionsTranslationsPickerItems()) {
        if (!entry.item)
            continue;
        items.push_back(
            {*entry.item, m_catalogue->getTitleForItem(*entry.item), m_catalogue->getEmojiForItem(*entry.item), false});
    }
    return items;
}

bool FloatingRecordSettingsView::isItemSelected(const QString &id) const
{
    // The selection is a JSON array of ID texts held in one string. An absent or malformed value
    // reads as nothing selected.
    const QJsonDocument document =
        QJsonDocument::fromJson(m_defaults.stringValue(FloatingRecordViewModel::kSelectedItemIDsKey).toUtf8());
    if (!document.isArray())
        return false;
    const QJsonArray ids = document.array();
    // Only an array of texts is a selection.
    for (const QJsonValue &value : ids) {
        if (!value.isString())
            return false;
    }
    return ids.contains(QJsonValue(id));
}

void FloatingRecordSettingsView::overlaySizeChanged()
{
    rebuildPreview();
    const std::optional<OverlayType> last =
        m_hooks.lastShownOverlayType ? m_hooks.lastShownOverlayType() : std::nullopt;
    // A button preview is left as it is, because the animation size does not change the button.
    if (last == OverlayType::button)
        return;
    // Stays on screen until the overlays change next.
    showOverlayForPreview(last.value_or(OverlayType::recording));
}

void FloatingRecordSettingsView::buttonSizeChanged()
{
    // The button is shown again only when it is the overlay shown last, so a size change appears
    // on it at once.
    if (m_hooks.lastShownOverlayType && m_hooks.lastShownOverlayType() == OverlayType::button)
        showOverlayForPreview(OverlayType::button);
}

void FloatingRecordSettingsView::floatingButtonActivationChanged(bool on)
{
    updateEnabledState();
    reloadPositionPicker();
    // While busy, the overlays pick the new value up when the activity returns to idle.
    if (appStatus() != AppActivity::idle)
        return;
    if (on) {
        showOverlayForPreview(OverlayType::button);
        return;
    }
    // Turning the button off clears the placement and this display's dragged point. It pins
    // appBottomRight only if no position was chosen for the display yet.
    resetOverlayPlacement();
    const std::optional<QString> key = m_hooks.currentDisplayID ? m_hooks.currentDisplayID() : std::nullopt;
    if (key && !key->isEmpty()) {
        forgetDraggedPoint(*key);
        auto positions = m_defaults.dictionary<QString>(OverlaySettings::positionPerScreen);
        if (!positions.contains(*key)) {
            positions.insert(*key, rawValue(OverlayPosition::appBottomRight));
            m_defaults.setDictionary(OverlaySettings::positionPerScreen, positions);
        }
        m_defaults.sync();
    }
    // Finally asks the removeOverlay hook to take the overlay away.
    if (m_hooks.removeOverlay)
        m_hooks.removeOverlay(false, true);
}

void FloatingRecordSettingsView::showAIToolsChanged(bool on)
{
    updateEnabledState();
    // With AI tools on, the cancel buttons are removed at once. When the tools are turned off, the
    // buttons are added back only during an activity.
    if (on) {
        if (m_hooks.removeCancelButtons)
            m_hooks.removeCancelButtons();
    } else if (appStatus() != AppActivity::idle && m_hooks.addCancelButtons) {
        m_hooks.addCancelButtons();
    }
}

void FloatingRecordSettingsView::showOverlayForPreview(OverlayType type)
{
    log(QStringLiteral("FloatingRecordSettingsView - preview of overlay ") + rawValue(type));
    if (m_hooks.showOverlayForPreview)
        m_hooks.showOverlayForPreview(type);
}

void FloatingRecordSettingsView::resetOverlayPlacement()
{
    if (m_hooks.resetOverlayPlacement)
        m_hooks.resetOverlayPlacement();
}

void FloatingRecordSettingsView::forgetDraggedPoint(const QString &displayID)
{
    auto dragged = m_defaults.dictionary<QPointF>(OverlaySettings::draggedPositionPerScreen);
    // Writes back only when an entry was actually removed.
    if (dragged.remove(displayID) > 0)
        m_defaults.setDictionary(OverlaySettings::draggedPositionPerScreen, dragged);
}

void FloatingRecordSettingsView::reloadPositionPicker()
{
    // Blocked so that clearing and refilling send no index signals to listeners.
    const QSignalBlocker block(m_position);
    m_position->clear();
    const OverlayPosition current = positionForCurrentScreen();
    // customDragged is listed only while it is the current position, and then it comes first.
    if (current == OverlayPosition::customDragged)
        m_position->addItem(localizedTitle(OverlayPosition::customDragged), rawValue(OverlayPosition::customDragged));
    for (const OverlayPosition position : kPickablePositions)
        m_position->addItem(localizedTitle(position), rawValue(position));
    // findData returns -1 when the current position has no entry, leaving nothing chosen. E.g.
    // current screenCenter selects index 1.
    m_position->setCurrentIndex(m_position->findData(rawValue(current)));
}

void FloatingRecordSettingsView::reloadItems()
{
    const QSignalBlocker block(m_items);
    // Remembers the current row, which clear drops, and sets it back if the refilled list is still
    // long enough.
    const int scroll = m_items->currentRow();
    m_items->clear();
    for (const PickerItemWrapper &entry : selectableMenuItems()) {
        const QString emoji = StringUtilities::onlyEmoji(entry.emoji);
        const QString title = StringUtilities::removingEmoji(entry.title).trimmed();
        // E.g. an emoji and the title "Summarise" give the emoji, two spaces, then "Summarise".
        // Without an emoji, only the title shows.
        auto *item = new QListWidgetItem(emoji.isEmpty() ? title : emoji + QStringLiteral("  ") + title, m_items);
        item->setData(kItemIdRole, entry.id);
        // Items are checkable but not selectable, so only their check state changes.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(isItemSelected(entry.id) ? Qt::Checked : Qt::Unchecked);
    }
    if (scroll >= 0 && scroll < m_items->count())
        m_items->setCurrentRow(scroll);
}

void FloatingRecordSettingsView::onItemChanged(QListWidgetItem *item)
{
    const QString id = item->data(kItemIdRole).toString();
    const bool ticked = item->checkState() == Qt::Checked;
    // A tick that already matches the stored selection does nothing, so toggleItem never undoes
    // itself. Without a menu model, a tick stays only on screen until the next reload.
    if (ticked == isItemSelected(id) || !m_menuModel)
        return;
    m_menuModel->toggleItem(id);
}

void FloatingRecordSettingsView::rebuildPreview()
{
    // Deleting the old preview at once frees its place in the layout before the new one is
    // inserted. Deleting a null pointer does nothing, which covers the first call.
    delete m_preview;
    m_preview = nullptr;
    if (!m_menuModel)
        return;
    const int size = setting(m_defaults, OverlaySettings::overlaySize).toInt();
    // Clicks on the preview's items do nothing.
    m_preview = new FloatingRecordView(*m_menuModel, RadialMenuActions{}, size, true, m_previewSection);
    // Fixed to the overlay size, so the preview matches the setting exactly.
    m_preview->setFixedSize(size, size);
    m_previewLayout->insertWidget(0, m_preview, 0, Qt::AlignTop);
}

void FloatingRecordSettingsView::updateEnabledState()
{
    const bool activation = setting(m_defaults, OverlaySettings::floatingButtonActivation).toBool();
    // The picker applies only while the button is off, and the size and transparency rows only
    // while it is on.
    m_position->setEnabled(!activation);
    m_buttonRows->setEnabled(activation);
    // The preview and the list follow the AI tools setting, independently of the button.
    m_previewSection->setEnabled(setting(m_defaults, OverlaySettings::showAITools).toBool());
}

void FloatingRecordSettingsView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    refreshScreenName();
}

void FloatingRecordSettingsView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    refreshScreenName();
}
