/*
 * Gives the three keyring requests one common path. Each is checked for missing arguments, has its
 * callback tied to the caller's context object, and goes to the backend in use at that moment. The
 * built-in backend makes one qtkeychain job per request and turns the job's error into a status.
 * The installed backend is a single process-wide value, so replacing it redirects later requests
 * only.
 */
#include "platform/Keychain.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {

int keychainStatusOfJobError(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return Keychain::statusSuccess;
    case QKeychain::EntryNotFound:
        return Keychain::statusNotFound;
    // A failed delete shares the status of a denied access; only the answer's detail tells them
    // apart.
    case QKeychain::CouldNotDeleteEntry:
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return Keychain::statusRefused;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::OtherError:
        // Without a session bus or a Secret Service on it the job ends with "other error" at once.
        return Keychain::statusNoKeyring;
    }
    // Reached only by a value outside the enumerators above. With no default label, the compiler
    // can warn when the library adds one.
    return Keychain::statusNoKeyring;
}

// The Secret Service through qtkeychain. The insecure fallback (a plain settings file when no keyring
// answers) stays off: a password is kept in the keyring or nowhere.
class SecretServiceBackend final : public KeychainBackend
{
public:
    void start(Operation operation, const QString& service, const QString& account, const QString& secret,
               std::function<void(const Keychain::Answer&)> done) override
    {
        QKeychain::Job* job = nullptr;
        switch (operation) {
        case Operation::Read:
            job = new QKeychain::ReadPasswordJob(service);
            break;
        case Operation::Write: {
            auto* write = new QKeychain::WritePasswordJob(service);
            // Text, not binary: the item then holds the password itself, as other keyring clients show it.
            write->setTextData(secret);
            job = write;
            break;
        }
        case Operation::Delete:
            job = new QKeychain::DeletePasswordJob(service);
            break;
        }
        job->setInsecureFallback(false);
        // The job has no parent and no pointer to it is kept, so it must free itself after
        // finishing.
        job->setAutoDelete(true);
        job->setKey(account);
        QObject::connect(job, &QKeychain::Job::finished, job,
                         [operation, done = std::move(done)](QKeychain::Job* j) {
                             Keychain::Answer answer;
                             answer.status = keychainStatusOfJobError(j->error());
                             // A failure fills only the detail, a successful read only the secret.
                             // The cast below relies on Read having created a ReadPasswordJob.
                             if (answer.status != Keychain::statusSuccess)
                                 answer.detail = j->errorString();
                             else if (operation == Operation::Read)
                                 answer.secret = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
                             done(answer);
                         });
        job->start();
    }
};

std::unique_ptr<KeychainBackend>& installedKeychainBackend()
{
    static std::unique_ptr<KeychainBackend> backend;
    return backend;
}

void startKeychainOperation(KeychainBackend::Operation operation, const QString& service,
                            const QString& account, const QString& secret, QObject* context,
                            Keychain::Callback done)
{
    QPointer<QObject> guard(context);
    // A null context and a destroyed one both leave the guard null. This flag separates them:
    // without a context the callback still runs, after the context's destruction it is dropped.
    const bool guarded = context != nullptr;
    auto answer = [guard, guarded, done = std::move(done)](const Keychain::Answer& a) {
        if (guarded && !guard)
            return;
        // Calling an empty std::function would throw, so a caller may pass none.
        if (done)
            done(a);
    };
    // Only a write needs a secret; reads and deletes pass an empty one and must not be turned away
    // for it.
    const bool secretMissing = operation == KeychainBackend::Operation::Write && secret.isEmpty();
    if (service.isEmpty() || account.isEmpty() || secretMissing) {
        // Answered later like every other request, so callers see one order of events.
        QTimer::singleShot(0, [answer] { answer({Keychain::statusMissingArgument, QString(), QString()}); });
        return;
    }
    KeychainBackend::current().start(operation, service, account, secret, std::move(answer));
}

} // namespace

KeychainBackend& KeychainBackend::current()
{
    static SecretServiceBackend secretService;
    if (const auto& installed = installedKeychainBackend())
        return *installed;
    return secretService;
}

std::unique_ptr<KeychainBackend> KeychainBackend::install(std::unique_ptr<KeychainBackend> backend)
{
    // Taken out before the slot is overwritten, since the assignment would otherwise destroy the
    // old backend instead of handing it to the caller.
    std::unique_ptr<KeychainBackend> previous = std::move(installedKeychainBackend());
    installedKeychainBackend() = std::move(backend);
    return previous;
}

void Keychain::readSecret(const QString& service, const QString& account, QObject* context, Callback done)
{
    startKeychainOperation(KeychainBackend::Operation::Read, service, account, QString(), context,
                           std::move(done));
}

void Keychain::writeSecret(const QString& service, const QString& account, const QString& secret,
                           QObject* context, Callback done)
{
    startKeychainOperation(KeychainBackend::Operation::Write, service, account, secret, context,
                           std::move(done));
}

// An entry the built-in backend reports as absent gives statusNotFound, so a caller that merely
// wants the secret gone must accept that as well as success.
void Keychain::deleteSecret(const QString& service, const QString& account, QObject* context, Callback done)
{
    startKeychainOperation(KeychainBackend::Operation::Delete, service, account, QString(), context,
                           std::move(done));
}
