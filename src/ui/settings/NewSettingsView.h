#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QAbstractFileIconProvider;
class QComboBox;
class QLayout;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class UserDefaults;

// The Settings tab: the recording thresholds, the recordings folder, the taskbar entry, launch at
// login, clipboard and paste options, microphone preferences and sounds. Every control writes its
// setting at once; the services read the same keys.
class NewSettingsView : public QWidget {
    Q_OBJECT

public:
    // What the pane asks of the application.
    struct Hooks {
        // The status banner: a message for so many seconds.
        std::function<void(const QString &message, double seconds)> showStatusBanner;
        // Shows or hides the taskbar entry (and writes "appShowDockIcon").
        std::function<void()> toggleDockIconVisibility;
        // Registers or removes launch at login; none on success, else what went wrong.
        std::function<std::optional<QString>(bool enabled)> setLoginItem;
        // Plays a named sound once, whatever the sound settings.
        std::function<void(const QString &soundName)> playSound;
        // Unmutes and raises the selected microphone, when one is selected.
        std::function<void()> maximizeSelectedMicrophone;
    };

    static const QStringList &systemSoundNames();

    NewSettingsView(UserDefaults &defaults, Hooks hooks, QWidget *parent = nullptr);
    ~NewSettingsView() override;

    // The stored value of a setting of the pane, its default while absent.
    QVariant setting(const QString &key) const;

    QLineEdit *integerField(const QString &key) const;
    QLineEdit *folderField() const { return m_folderField; }
    QToolButton *folderButton() const { return m_folderButton; }
    QCheckBox *toggle(const QString &key) const;
    QComboBox *soundPicker(const QString &key) const;

    // The folder chooser and its completion (none = cancelled).
    void selectFolder();
    void folderChosen(const std::optional<QString> &folder);
    void loadFolderPathOnAppear();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void addIntegerRow(QVBoxLayout *rows, const QString &key, const QString &label, const QString &placeholder,
                       const QString &tooltip);
    QCheckBox *addToggle(QLayout *layout, const QString &key, const QString &label, const QString &tooltip);
    void addSoundRow(QVBoxLayout *rows, const QString &toggleKey, const QString &label, const QString &tooltip,
                     const QString &pickerKey, const QString &pickerTooltip);
    void onToggled(const QString &key, bool on);
    void settingChanged(const QString &key);
    QString storedFolderPath() const;

    UserDefaults &m_defaults;
    Hooks m_hooks;
    QLineEdit *m_folderField = nullptr;
    QToolButton *m_folderButton = nullptr;
    std::unique_ptr<QAbstractFileIconProvider> m_folderIcons;
    // A control is being set to its stored value: not a user's choice.
    bool m_following = false;
};
