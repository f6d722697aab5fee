#pragma once

#include "app/dictation/ports/TextInserter.h"

#include <QObject>

#include <chrono>
#include <memory>

class KeyChordPoster;
class ManagedObjectContext;
class UserDefaults;

// Inserts text by the clipboard and Control+V into the window in front, and gives the user's
// clipboard back 1.5 s later (unless "copyTranscript" keeps the text there). Substitutions come
// from the store.
class ClipboardTextInserter : public QObject, public TextInserter {
    Q_OBJECT

public:
    ClipboardTextInserter(std::shared_ptr<KeyChordPoster> keys, ManagedObjectContext &viewContext,
                          UserDefaults &defaults,
                          std::chrono::milliseconds restoreDelay = std::chrono::milliseconds(1500),
                          QObject *parent = nullptr);

    QString applySubstitutions(const QString &text) override;
    void injectText(const QString &text) override;
    void putOnClipboard(const QString &text) override;

    // Whole-word, case-insensitive replacements, in order.
    static QString substitute(QString text, const std::vector<std::pair<QString, QString>> &pairs);

private:
    std::shared_ptr<KeyChordPoster> m_keys;
    ManagedObjectContext &m_viewContext;
    UserDefaults &m_defaults;
    std::chrono::milliseconds m_restoreDelay;
};
