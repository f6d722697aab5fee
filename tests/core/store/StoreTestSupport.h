#pragma once

#include "core/LogManager.h"
#include "core/store/PersistenceController.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// What the application log received since construction.
class LogTail {
public:
    LogTail()
    {
        LogManager::shared().flush();
        m_offset = QFileInfo(LogManager::shared().logFilePath()).size();
    }

    QString text() const
    {
        LogManager::shared().flush();
        QFile file(LogManager::shared().logFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        file.seek(m_offset);
        return QString::fromUtf8(file.readAll());
    }
    bool contains(const QString &needle) const { return text().contains(needle); }
    int count(const QString &needle) const { return int(text().count(needle)); }

private:
    qint64 m_offset = 0;
};

// A store file of its own in a temporary folder.
struct TemporaryStore {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Persistence.sqlite"));
    std::unique_ptr<PersistenceController> persistence = std::make_unique<PersistenceController>(path);

    ManagedObjectContext &context() { return persistence->viewContext(); }
    // Closes and opens the store again, as the next start would.
    void reopen()
    {
        persistence.reset();
        persistence = std::make_unique<PersistenceController>(path);
    }
};
