// The desktop keyring's secrets, reached through the Secret Service (qtkeychain on libsecret): one secret
// per service and account. Every operation answers later, once, on the main thread, through its callback:
// the keyring may have to ask the user to unlock it, and the program never waits for that.
//
// Nothing is ever kept anywhere else: with no keyring, or one that refuses, the operation fails with its
// status and the caller says so; there is no fallback into a file.
//
// The statuses are the signed codes the earlier editions' keychain answered with, so that texts and logs
// read the same; the backend's own message comes along as `detail`.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class QObject;

class Keychain
{
public:
    static constexpr int statusSuccess = 0;
    // A request with a missing argument (an empty service, account or secret): nothing is sent.
    static constexpr int statusMissingArgument = -909;
    static constexpr int statusNotFound = -25300;
    // No keyring could be reached (no Secret Service on the session bus, no bus at all).
    static constexpr int statusNoKeyring = -25291;
    // The keyring is there but refused (locked, access denied, the user cancelled the unlock).
    static constexpr int statusRefused = -25293;

    struct Answer
    {
        int status = statusSuccess;
        QString secret; // what a read found
        QString detail; // the backend's message for a failure
    };
    using Callback = std::function<void(const Answer&)>;

    // The operations. `context`, when given, bounds the answer's life: once it is destroyed the callback
    // is not called. Writing replaces a secret of the same service and account.
    static void readSecret(const QString& service, const QString& account, QObject* context, Callback done);
    static void writeSecret(const QString& service, const QString& account, const QString& secret,
                            QObject* context, Callback done);
    static void deleteSecret(const QString& service, const QString& account, QObject* context, Callback done);
};

// Where the operations go. The application uses the Secret Service; a test installs its own store.
class KeychainBackend
{
public:
    enum class Operation { Read, Write, Delete };
    virtual ~KeychainBackend() = default;
    // Starts the operation; `done` is called exactly once, from the event loop, never inside start().
    virtual void start(Operation operation, const QString& service, const QString& account,
                       const QString& secret, std::function<void(const Keychain::Answer&)> done) = 0;

    // The backend in use (the Secret Service unless one was installed).
    static KeychainBackend& current();
    // Installs another backend and gives back the one it replaces (null for the built-in one); a null
    // backend brings the built-in one back.
    static std::unique_ptr<KeychainBackend> install(std::unique_ptr<KeychainBackend> backend);
};
