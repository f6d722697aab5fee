/*
 * Builds the Settings pane from integer rows, a recordings-folder row, checkboxes and sound rows.
 * Each control reads its value through setting(), which gives the stored value or the pane's
 * default, and writes back to UserDefaults as soon as the user changes it. Every control carries
 * its key as its object name, so integerField, toggle and soundPicker find it by key.
 * settingChanged uses those lookups to bring a control back in line when its key changes
 * elsewhere, and sets m_following so that those updates do not reach onToggled as user choices.
 * Effects beyond storage go through the Hooks, and each hook is checked for emptiness before it is
 * called. The folder chooser opens asynchronously and reports through folderChosen, which tests
 * that the folder can be written before storing it as a file URL.
 */
#include "ui/settings/NewSettingsView.h"

#include "core/AppConstants.h"
#include "core/Localization.h"
#include "core/LogManager.h"
#include "core/UserDefaults.h"
#include "ui/settings/FolderWriteTest.h"
#include "ui/settings/SettingsIntegerField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Fixed width of the labels in the integer rows and the folder row, so that their fields start at
// the same horizontal position.
constexpr int kLabelWidth = 240;
constexpr int kSoundPickerWidth = 120;
// Read with stringValue in storedFolderPath rather than through setting(), so it has no entry in
// paneDefaults.
const QString kFolderKey = QStringLiteral("saveRecordingsFolder");

void log(LogLevel level, const QString &message)
{
    LogManager::shared().log(level, message);
}

// The pane's settings and their defaults while absent.
const QVariantMap &paneDefaults()
{
    // Used only for keys absent from UserDefaults. A key missing here as well yields an invalid
    // QVariant, which reads as false, as 0 with ok set to false, or as an empty string.
    static const QVariantMap defaults{
        {QStringLiteral("soundEnabled"), false},
        {QStringLiteral("playSoundOnRecordingStart"), false},
        {QStringLiteral("recordingStartSoundName"), QStringLiteral("Pop")},
        {QStringLiteral("playSoundOnRecordingStop"), false},
        {QStringLiteral("recordingStopSoundName"), QStringLiteral("Blow")},
        {QStringLiteral("preferExternalMicrophone"), true},
        {QStringLiteral("minimumRecordingDuration"), qint64(400)},
        {QStringLiteral("tapAndRecordTimeoutMinutes"), qint64(10)},
        {QStringLiteral("cttsSilenceTresholdMs"), qint64(1500)},
        {QStringLiteral("copyTranscript"), false},
        {QStringLiteral("userSelectedMicDeviceName"), QString()},
        {QStringLiteral("isLoginItem"), true},
        {QStringLiteral("appShowDockIcon"), true},
        {QStringLiteral("pasteCtrlVForRemoteDesktop"), true},
        {QStringLiteral("setMicrophoneLevelToMaximum"), true},
    };
    return defaults;
}

// Bold label for a section heading; the parent widget owns it.
QLabel *headline(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// Icons by kind only: the chooser never opens a file to guess its type (a read of some files under
// /proc or /dev never returns, which would freeze the application).
class PlainFileIconProvider : public QFileIconProvider {
public:
    // Chooses the icon from isDir alone, which comes from file metadata, so a file's contents are
    // never read.
    QIcon icon(const QFileInfo &info) const override
    {
        return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
    }
    QString type(const QFileInfo &info) const override
    {
        return info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File");
    }
};

} // namespace

// Sets the item order of every sound picker. A stored name that is not in this list gets index -1
// from indexOf, so the picker shows no selection.
const QStringList &NewSettingsView::systemSoundNames()
{
    static const QStringList names{QStringLiteral("Basso"),     QStringLiteral("Blow"),  QStringLiteral("Bottle"),
                                   QStringLiteral("Frog"),      QStringLiteral("Funk"),  QStringLiteral("Glass"),
                                   QStringLiteral("Hero"),      QStringLiteral("Morse"), QStringLiteral("Ping"),
                                   QStringLiteral("Pop"),       QStringLiteral("Purr"),  QStringLiteral("Sosumi"),
                                   QStringLiteral("Submarine"), QStringLiteral("Tink")};
    return names;
}

// The icon provider is created here, before any chooser can open, and must outlive every chooser
// that uses it (see the destructor).
NewSettingsView::NewSettingsView(UserDefaults &defaults, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_defaults(defaults), m_hooks(std::move(hooks)),
      m_folderIcons(std::make_unique<PlainFileIconProvider>())
{
    setObjectName(QStringLiteral("new-settings-view"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 24, 12, 12);
    column->setSpacing(16);

    column->addWidget(headline(localized("Recording Settings"), this));
    auto *recording = new QVBoxLayout();
    recording->setSpacing(8);
    column->addLayout(recording);
    // Each integer row gets a container widget that carries the tooltip, a fixed-width label and a
    // field named after the key.
    addIntegerRow(recording, QStringLiteral("minimumRecordingDuration"), localized("Transcribe threshold (ms)"),
                  localized("milliseconds"),
                  localized("This value defines the minimum duration (in milliseconds) required for a voice recording "
                            "to be considered valid and processed.",
                            "Help text for minimum recording duration threshold field"));
    addIntegerRow(
        recording, QStringLiteral("cttsSilenceTresholdMs"), localized("Silence threshold (ms)"),
        localized("milliseconds"),
        localized("This value is used to determine pauses in audio when the 'Continuous Voice to Text' "
                  "hotkey is used. When a pause is detected, it will take the current audio part and "
                  "convert it to text.",
                  "Explains the purpose of the silence timeout threshold for continuous voice transcription"));
    addIntegerRow(recording, QStringLiteral("tapAndRecordTimeoutMinutes"), localized("No-hold timeout (m)"),
                  localized("minutes"),
                  localized("After this many minutes a recording stops by itself, whether its hotkey was tapped "
                            "or is still held down.",
                            "Help text for no-hold timeout duration in minutes"));
    {
        auto *row = new QHBoxLayout();
        auto *label = new QLabel(localized("Recordings Folder"), this);
        label->setFixedWidth(kLabelWidth);
        m_folderField = new QLineEdit(this);
        m_folderField->setObjectName(QStringLiteral("recordings-folder"));
        // The field only displays the path. It changes only through the button, whose result
        // passes the write test in folderChosen.
        m_folderField->setEnabled(false);
        m_folderButton = new QToolButton(this);
        m_folderButton->setObjectName(QStringLiteral("recordings-folder-button"));
        m_folderButton->setIcon(QIcon::fromTheme(QStringLiteral("folder")));
        // When the icon theme has no "folder" icon, the button shows a text glyph so that it is
        // not blank.
        if (m_folderButton->icon().isNull())
            m_folderButton->setText(QStringLiteral(u"\U0001F4C1"));
        connect(m_folderButton, &QToolButton::clicked, this, &NewSettingsView::selectFolder);
        row->addWidget(label);
        // With stretch factor 1, the field takes all extra width while the label keeps its fixed
        // width and the button keeps its natural size.
        row->addWidget(m_folderField, 1);
        row->addWidget(m_folderButton);
        const QString tooltip =
            localized("This is the folder where all audio recordings will be saved.",
                      "Help text for the disabled folder path field showing the selected recordings folder");
        label->setToolTip(tooltip);
        m_folderField->setToolTip(tooltip);
        m_folderButton->setToolTip(tooltip);
        recording->addLayout(row);
    }

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);
    column->addWidget(headline(localized("Other Settings"), this));

    auto *other = new QVBoxLayout();
    other->setSpacing(8);
    column->addLayout(other);
    const QString name = AppConstants::appName();
    // The translated pieces are joined around the application name, so each piece is translated on
    // its own.
    addToggle(other, QStringLiteral("appShowDockIcon"), localized("Show in taskbar"),
              localized("Show or hide the ") + name + localized(" entry in the taskbar and the window switcher."));
    addToggle(other, QStringLiteral("isLoginItem"), localized("Open at Login"),
              localized("Open ") + name + localized(" at login (recommended)."));
    addToggle(other, QStringLiteral("copyTranscript"), localized("Copy Transcript to Clipboard"),
              localized("Replace Clipboard contents with the Transcript.",
                        "Option that allows app to copy transcript to clipboard as well as pasting it in a text "
                        "editor."));
    addToggle(
        other, QStringLiteral("pasteCtrlVForRemoteDesktop"), localized("Paste Ctrl+V for remote desktop Apps"),
        localized("When enabled, remote desktop applications get Ctrl+V as separate key presses with short pauses, so "
                  "the remote side receives the paste.",
                  "Option that enables Windows-style paste for remote desktop apps."));
    addToggle(other, QStringLiteral("preferExternalMicrophone"), localized("Use External Microphone when available"),
              localized("Prefer external microphone, if one is available.",
                        "Option that allows app to try and connect to an external microphone first."));
    addToggle(other, QStringLiteral("setMicrophoneLevelToMaximum"), localized("Set Microphone Level to Maximum"),
              localized("Automatically unmute and set the input volume of the current microphone to maximum level.",
                        "Option that unmutes and enables automatic microphone volume maximization."));
    addToggle(other, QStringLiteral("soundEnabled"), localized("Play Warning Sounds"),
              localized("Play alert sounds.", "Option that enables / disables playing app soumds."));
    // Each sound row places a checkbox and a sound picker on one line; the picker is visible only
    // while the checkbox is checked.
    addSoundRow(
        other, QStringLiteral("playSoundOnRecordingStart"), localized("Play Sound on Recording Start"),
        localized("Play a sound when recording starts.",
                  "Option that enables / disables playing sound when recording starts."),
        QStringLiteral("recordingStartSoundName"),
        localized("Select the sound to play when recording starts.", "Help text for recording start sound picker"));
    addSoundRow(
        other, QStringLiteral("playSoundOnRecordingStop"), localized("Play Sound on Recording Stop"),
        localized("Play a sound after text is pasted.",
                  "Option that enables / disables playing sound after text is pasted."),
        QStringLiteral("recordingStopSoundName"),
        localized("Select the sound to play after text is pasted.", "Help text for recording stop sound picker"));
    // The trailing stretch keeps both sections packed at the top when the window is taller than
    // they need.
    column->addStretch(1);
    // Connected only after every control exists, because settingChanged looks controls up by key
    // and by m_folderField.
    connect(&m_defaults, &UserDefaults::valueChanged, this, &NewSettingsView::settingChanged);
}

// m_folderIcons is destroyed right after this body runs, but QWidget's destructor deletes child
// dialogs only later. An open chooser would therefore briefly hold a dead icon provider without
// this explicit deletion.
NewSettingsView::~NewSettingsView()
{
    // An open chooser uses the icon provider; it goes first.
    qDeleteAll(findChildren<QFileDialog *>());
}

QVariant NewSettingsView::setting(const QString &key) const
{
    // contains() is checked instead of relying on an empty value, so a stored false or 0 overrides
    // a non-zero default. For example, isLoginItem reads false when false is stored, and reads
    // true when the key is absent.
    return m_defaults.contains(key) ? m_defaults.value(key) : paneDefaults().value(key);
}

void NewSettingsView::addIntegerRow(QVBoxLayout *rows, const QString &key, const QString &label,
                                    const QString &placeholder, const QString &tooltip)
{
    auto *container = new QWidget(this);
    container->setToolTip(tooltip);
    auto *row = new QHBoxLayout(container);
    row->setContentsMargins(0, 0, 0, 0);
    auto *text = new QLabel(label, container);
    text->setFixedWidth(kLabelWidth);
    // Named after its key so that integerField(key) and settingChanged can find it inside its
    // container.
    auto *field = new QLineEdit(container);
    field->setObjectName(key);
    field->setPlaceholderText(placeholder);
    bool ok = false;
    const qint64 stored = setting(key).toLongLong(&ok);
    // A stored value that does not convert to an integer shows as 0.
    field->setText(QString::number(ok ? stored : 0));
    // textEdited fires only for user edits and not for setText, so the refresh done by
    // settingChanged does not write the value back.
    connect(field, &QLineEdit::textEdited, this, [this, key](const QString &edited) {
        m_defaults.setValue(key, QVariant::fromValue<qint64>(SettingsIntegerField::parse(edited)));
    });
    row->addWidget(text);
    row->addWidget(field, 1);
    rows->addWidget(container);
}

// Returns the checkbox so that addSoundRow can tie the picker's visibility to it.
QCheckBox *NewSettingsView::addToggle(QLayout *layout, const QString &key, const QString &label, const QString &tooltip)
{
    auto *toggle = new QCheckBox(label, this);
    toggle->setObjectName(key);
    toggle->setToolTip(tooltip);
    toggle->setChecked(setting(key).toBool());
    // toggled also fires when setChecked is called from code. settingChanged sets m_following
    // around such calls, so only user clicks reach onToggled.
    connect(toggle, &QCheckBox::toggled, this, [this, key](bool on) {
        if (!m_following)
            onToggled(key, on);
    });
    layout->addWidget(toggle);
    return toggle;
}

// The checkbox and the picker use different keys, so toggle(key) and soundPicker(key) each find
// exactly one control of their own type.
void NewSettingsView::addSoundRow(QVBoxLayout *rows, const QString &toggleKey, const QString &label,
                                  const QString &tooltip, const QString &pickerKey, const QString &pickerTooltip)
{
    auto *row = new QHBoxLayout();
    QCheckBox *toggle = addToggle(row, toggleKey, label, tooltip);
    auto *picker = new QComboBox(this);
    picker->setObjectName(pickerKey);
    picker->setFixedWidth(kSoundPickerWidth);
    picker->setToolTip(pickerTooltip);
    picker->addItems(systemSoundNames());
    // A stored name that is not in systemSoundNames gives index -1, which leaves the picker with
    // no selection.
    picker->setCurrentIndex(int(systemSoundNames().indexOf(setting(pickerKey).toString())));
    picker->setVisible(toggle->isChecked());
    // This connection is not guarded by m_following, so a change made elsewhere also shows or
    // hides the picker.
    connect(toggle, &QCheckBox::toggled, picker, &QComboBox::setVisible);
    // activated fires only on a user choice and not for setCurrentIndex. The name is written even
    // when it is unchanged, but it plays as a preview only when a different sound is picked.
    connect(picker, &QComboBox::activated, this, [this, picker, pickerKey](int index) {
        const QString name = picker->itemText(index);
        // Compared before the write, because after setValue setting() would already return the new
        // name.
        const bool changed = setting(pickerKey).toString() != name;
        m_defaults.setValue(pickerKey, name);
        if (changed && m_hooks.playSound)
            m_hooks.playSound(name);
    });
    row->addWidget(picker);
    row->addStretch(1);
    rows->addLayout(row);
}

void NewSettingsView::onToggled(const QString &key, bool on)
{
    if (key == QLatin1String("appShowDockIcon")) {
        // The taskbar entry follows at once; the toggle writes the setting.
        if (m_hooks.toggleDockIconVisibility && setting(key).toBool() != on)
            m_hooks.toggleDockIconVisibility();
        m_defaults.setValue(key, on);
        return;
    }
    // For isLoginItem the value is stored first and reverted to !on if the hook reports an error.
    m_defaults.setValue(key, on);
    if (key == QLatin1String("isLoginItem") && m_hooks.setLoginItem) {
        if (const auto error = m_hooks.setLoginItem(on)) {
            // The setting shows what really happened.
            log(LogLevel::error, QStringLiteral("isLoginItemChanged() - ") + *error);
            m_defaults.setValue(key, !on);
            // Without the blocker, the reverting setChecked would emit toggled, call
            // onToggled(key, !on) and run the login-item hook a second time.
            const QSignalBlocker blocker(toggle(key));
            toggle(key)->setChecked(!on);
            // The banner shows the hook's error text for 5 seconds.
            if (m_hooks.showStatusBanner)
                m_hooks.showStatusBanner(*error, 5.0);
        }
    } else if (key == QLatin1String("preferExternalMicrophone") && on) {
        // Only turning the option on clears the stored device name; turning it off leaves the name
        // as it is.
        m_defaults.setValue(QStringLiteral("userSelectedMicDeviceName"), QString());
    } else if (key == QLatin1String("setMicrophoneLevelToMaximum") && on && m_hooks.maximizeSelectedMicrophone) {
        // Runs only when the option is turned on; turning it off calls nothing.
        m_hooks.maximizeSelectedMicrophone();
    }
}

// Called for every key. Each lookup matches by object name and type, so a key with no control of
// that kind finds null and changes nothing.
void NewSettingsView::settingChanged(const QString &key)
{
    // A change made elsewhere (the tray menu, another window) shows here too, so the next click
    // starts from what is stored.
    if (QCheckBox *box = toggle(key); box && box->isChecked() != setting(key).toBool()) {
        const QScopedValueRollback following(m_following, true);
        box->setChecked(setting(key).toBool());
    }
    if (QLineEdit *field = integerField(key)) {
        bool ok = false;
        const qint64 stored = setting(key).toLongLong(&ok);
        // Comparison is by parsed value, so the user's own edit, which is already written, leaves
        // the field's text and cursor position alone.
        if (SettingsIntegerField::parse(field->text()) != (ok ? stored : 0))
            field->setText(QString::number(ok ? stored : 0));
    }
    if (QComboBox *picker = soundPicker(key))
        picker->setCurrentIndex(int(systemSoundNames().indexOf(setting(key).toString())));
    // The text is set only when it differs, so an unchanged path is not set again.
    if (key == kFolderKey && m_folderField->text() != storedFolderPath())
        m_folderField->setText(storedFolderPath());
}

QLineEdit *NewSettingsView::integerField(const QString &key) const
{
    // findChild searches recursively by default, which is needed because the integer fields sit
    // inside their row containers rather than directly under the pane.
    return findChild<QLineEdit *>(key);
}

QCheckBox *NewSettingsView::toggle(const QString &key) const
{
    return findChild<QCheckBox *>(key);
}

QComboBox *NewSettingsView::soundPicker(const QString &key) const
{
    return findChild<QComboBox *>(key);
}

QString NewSettingsView::storedFolderPath() const
{
    const QString stored = m_defaults.stringValue(kFolderKey);
    const QUrl url(stored);
    if (url.isLocalFile())
        return url.toLocalFile();
    return stored.isEmpty() ? AppConstants::defaultRecordingsFolderURL().toLocalFile() : stored;
}

// The constructor leaves the folder field empty, so its first text comes from here when the pane
// is shown.
void NewSettingsView::loadFolderPathOnAppear()
{
    m_folderField->setText(storedFolderPath());
}

void NewSettingsView::showEvent(QShowEvent *event)
{
    // The base handler runs first, then the path is re-read each time the pane is shown.
    QWidget::showEvent(event);
    loadFolderPathOnAppear();
}

// Each click creates a new chooser that accepts directories only. It is non-native so that the
// plain icon provider applies. open() makes it window-modal and returns at once, and the result
// arrives later through finished.
void NewSettingsView::selectFolder()
{
    auto *panel = new QFileDialog(this); // owned by the pane, deleted when closed
    // The chooser deletes itself when closed; any chooser still open when the pane goes is deleted
    // by the pane's destructor.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setObjectName(QStringLiteral("recordings-folder-panel"));
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly);
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setIconProvider(m_folderIcons.get());
    panel->setDirectory(storedFolderPath());
    QPointer<NewSettingsView> self(this);
    connect(panel, &QFileDialog::finished, this, [self, panel](int result) {
        if (!self)
            return;
        const QStringList chosen = panel->selectedFiles();
        // An accepted chooser with no selected path is handled the same as a cancel.
        if (result == QDialog::Accepted && !chosen.isEmpty())
            self->folderChosen(chosen.first());
        else
            self->folderChosen(std::nullopt);
    });
    panel->open();
}

// A cancel or an empty path is logged and leaves the stored folder unchanged. A folder that fails
// the write test replaces the stored value with the default folder, even when the previous value
// was valid.
void NewSettingsView::folderChosen(const std::optional<QString> &folder)
{
    if (!folder || folder->isEmpty()) {
        log(LogLevel::error, QStringLiteral("selectFolder() - user cancelled or error occurred"));
        return;
    }
    // Built before the write test so that the chosen path can be logged as a URL; on success this
    // same URL string is stored.
    const QUrl url = QUrl::fromLocalFile(*folder);
    log(LogLevel::info, QStringLiteral("selectFolder() - selected path: ") + url.toString());
    if (const auto error = FolderWriteTest::run(*folder)) {
        log(LogLevel::error, QStringLiteral("selectFolder() - write check failed: ") + *error +
                                 QStringLiteral(", falling back to default"));
        if (m_hooks.showStatusBanner)
            m_hooks.showStatusBanner(AppConstants::localizedFolderWriteFallback(), 5.0);
        m_defaults.setValue(kFolderKey, AppConstants::defaultRecordingsFolderURL().toString());
        // The field is refreshed from storage, so it shows the default folder's local path rather
        // than the rejected choice.
        m_folderField->setText(storedFolderPath());
        return;
    }
    m_defaults.setValue(kFolderKey, url.toString());
    m_folderField->setText(storedFolderPath());
}
