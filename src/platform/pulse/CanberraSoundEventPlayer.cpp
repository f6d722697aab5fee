#include "platform/pulse/CanberraSoundEventPlayer.h"

#include <QCoreApplication>

CanberraSoundEventPlayer::CanberraSoundEventPlayer()
{
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
}

CanberraSoundEventPlayer::~CanberraSoundEventPlayer()
{
    m_thread.clear();
    m_thread.waitForDone();
}

void CanberraSoundEventPlayer::play(const QString &soundThemeId)
{
    m_thread.start([this, id = soundThemeId.toUtf8()] { playNow(id); });
}

bool CanberraSoundEventPlayer::waitForPending(std::chrono::milliseconds timeout)
{
    return m_thread.waitForDone(int(timeout.count()));
}

void CanberraSoundEventPlayer::playNow(const QByteArray &id)
{
    std::lock_guard lock(m_mutex);
    if (!m_context) {
        ca_context *created = nullptr;
        if (const int rc = ca_context_create(&created); rc != CA_SUCCESS) {
            m_lastError = QString::fromUtf8(ca_strerror(rc));
            return;
        }
        m_context.reset(created);
        const QByteArray name = QCoreApplication::applicationName().isEmpty()
                                    ? QByteArrayLiteral("Ordella")
                                    : QCoreApplication::applicationName().toUtf8();
        ca_context_change_props(m_context.get(), CA_PROP_APPLICATION_NAME, name.constData(), CA_PROP_APPLICATION_ID,
                                "app.ordella.Ordella", nullptr);
    }
    const int rc = ca_context_play(m_context.get(), 0, CA_PROP_EVENT_ID, id.constData(), CA_PROP_CANBERRA_CACHE_CONTROL,
                                   "volatile", nullptr);
    m_lastError = rc == CA_SUCCESS ? QString() : QString::fromUtf8(ca_strerror(rc));
}

QString CanberraSoundEventPlayer::lastError() const
{
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

std::shared_ptr<SoundEventPlayer> SoundEventPlayer::createDefault()
{
    return std::make_shared<CanberraSoundEventPlayer>();
}
