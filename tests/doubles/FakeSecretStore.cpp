/*
 * Each operation logs itself, computes its result against the in-memory map and delivers it
 * through finishLater(), a zero-delay timer, so completions run from the event loop. Held reads
 * wait until releaseReads() replays them.
 */
#include "doubles/FakeSecretStore.h"

#include <QTimer>

void FakeSecretStore::readSecret(const QString &key, Completion completion)
{
    operations.append(QStringLiteral("read ") + key);
    // A held read is already logged; releaseReads() removes that entry before calling readSecret
    // again, so the log keeps one line per read.
    if (holdReads) {
        m_heldReads.emplace_back(key, std::move(completion));
        return;
    }
    Result result;
    if (!available)
        result.status = Status::unavailable;
    else if (items.contains(key))
        result = Result{Status::ok, items.value(key), {}};
    else
        result.status = Status::notFound;
    finishLater(std::move(completion), result);
}

void FakeSecretStore::writeSecret(const QString &key, const QString &secret, Completion completion)
{
    operations.append(QStringLiteral("write ") + key);
    Result result;
    if (available) {
        items.insert(key, secret);
        result.status = Status::ok;
    } else {
        result = Result{Status::unavailable, std::nullopt, QStringLiteral("No Secret Service")};
    }
    finishLater(std::move(completion), result);
}

void FakeSecretStore::deleteSecret(const QString &key, Completion completion)
{
    operations.append(QStringLiteral("delete ") + key);
    Result result;
    if (!available)
        result = Result{Status::unavailable, std::nullopt, QStringLiteral("No Secret Service")};
    else
        result.status = items.remove(key) > 0 ? Status::ok : Status::notFound;
    finishLater(std::move(completion), result);
}

void FakeSecretStore::releaseReads()
{
    holdReads = false;
    // holdReads is cleared and the queue moved out first, so the replayed reads complete instead
    // of being held again.
    auto held = std::move(m_heldReads);
    m_heldReads.clear();
    for (auto &[key, completion] : held) {
        operations.removeOne(QStringLiteral("read ") + key); // counted again below
        readSecret(key, std::move(completion));
    }
}

void FakeSecretStore::finishLater(Completion completion, Result result)
{
    // The completion is checked only when the timer fires, so a null one is dropped.
    QTimer::singleShot(0, this, [completion = std::move(completion), result] {
        if (completion)
            completion(result);
    });
}
