#include "platform/dbus/QtKeychainSecretStore.h"

#include <qt6keychain/keychain.h>

namespace {

SecretStore::Result resultOf(const QKeychain::Job &job)
{
    SecretStore::Result result;
    result.errorText = job.errorString();
    switch (job.error()) {
    case QKeychain::NoError:
        result.status = SecretStore::Status::ok;
        break;
    case QKeychain::EntryNotFound:
        result.status = SecretStore::Status::notFound;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        result.status = SecretStore::Status::unavailable;
        break;
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::OtherError:
        // libsecret reports a missing Secret Service as a plain error.
        result.status = SecretStore::Status::failed;
        break;
    }
    return result;
}

// Runs the job once; the job deletes itself after its finished signal.
template <typename JobType>
void start(JobType *job, QObject *context, SecretStore::Completion completion,
           std::function<void(const JobType &, SecretStore::Result &)> complete = {})
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [job, completion = std::move(completion), complete = std::move(complete)] {
                         SecretStore::Result result = resultOf(*job);
                         if (complete)
                             complete(*job, result);
                         if (completion)
                             completion(result);
                     });
    job->start();
}

} // namespace

std::unique_ptr<SecretStore> SecretStore::createDefault(const QString &service)
{
    return std::make_unique<QtKeychainSecretStore>(service);
}

QtKeychainSecretStore::QtKeychainSecretStore(QString service, QObject *parent)
    : SecretStore(parent), m_service(std::move(service))
{
}

void QtKeychainSecretStore::readSecret(const QString &key, Completion completion)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service, this);
    job->setKey(key);
    start<QKeychain::ReadPasswordJob>(job, this, std::move(completion),
                                      [](const QKeychain::ReadPasswordJob &done, SecretStore::Result &result) {
                                          if (result.status == SecretStore::Status::ok)
                                              result.secret = done.textData();
                                      });
}

void QtKeychainSecretStore::writeSecret(const QString &key, const QString &secret, Completion completion)
{
    auto *job = new QKeychain::WritePasswordJob(m_service, this);
    job->setKey(key);
    job->setTextData(secret);
    start<QKeychain::WritePasswordJob>(job, this, std::move(completion));
}

void QtKeychainSecretStore::deleteSecret(const QString &key, Completion completion)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service, this);
    job->setKey(key);
    start<QKeychain::DeletePasswordJob>(job, this, std::move(completion));
}
