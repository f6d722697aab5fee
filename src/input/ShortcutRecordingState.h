#pragma once

#include <QObject>
#include <QUuid>

#include <optional>

// What the shortcut editor shares with every row's recorder field: which row is being recorded
// (one at a time) and whether the user has just clicked a field, so that a shorter text may replace
// the shown one. Each setter signals only a real change.
class ShortcutRecordingState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    std::optional<QUuid> recordingShortcutUUID() const { return m_recordingShortcutUUID; }
    void setRecordingShortcutUUID(const std::optional<QUuid> &uuid)
    {
        if (m_recordingShortcutUUID == uuid)
            return;
        m_recordingShortcutUUID = uuid;
        emit recordingShortcutUUIDChanged(uuid);
    }

    bool userDidTapRecorder() const { return m_userDidTapRecorder; }
    void setUserDidTapRecorder(bool tapped) { m_userDidTapRecorder = tapped; }

signals:
    void recordingShortcutUUIDChanged(const std::optional<QUuid> &uuid);

private:
    std::optional<QUuid> m_recordingShortcutUUID;
    bool m_userDidTapRecorder = false;
};
