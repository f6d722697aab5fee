#include "platform/pulse/CanberraSoundEventPlayer.h"

#include <QCoreApplication>

CanberraSoundEventPlayer::CanberraSoundEventPlayer() = default;

void CanberraSoundEventPlayer::play(const QString &soundThemeId)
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
    const QByteArray id = soundThemeId.toUtf8();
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
