// A keyring in memory for the tests: installed for the life of one object, answering through the event
// loop as the Secret Service does. `failWith` makes every operation fail with that status (a locked or
// missing keyring), `failOperationWith` only one kind of operation (a keyring that reads but refuses to
// write); `holdAnswers` keeps answers back until `releaseAnswers`, for late answers.
#pragma once

#include "platform/Keychain.h"

#include <QMap>
#include <QPair>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class MemoryKeychain
{
public:
    using Items = QMap<QPair<QString, QString>, QString>;

    MemoryKeychain()
    {
        auto backend = std::make_unique<Backend>();
        backend_ = backend.get();
        previous_ = KeychainBackend::install(std::move(backend));
    }
    ~MemoryKeychain() { KeychainBackend::install(std::move(previous_)); }
    MemoryKeychain(const MemoryKeychain&) = delete;
    MemoryKeychain& operator=(const MemoryKeychain&) = delete;

    Items& items() { return backend_->items; }
    void failWith(int status) { backend_->failure = status; }
    void failOperationWith(KeychainBackend::Operation operation, int status)
    {
        backend_->failingOperation = operation;
        backend_->operationFailure = status;
    }
    void holdAnswers(bool hold) { backend_->hold = hold; }
    void releaseAnswers()
    {
        auto held = std::move(backend_->held);
        backend_->held.clear();
        for (auto& answer : held)
            answer();
    }
    int operations() const { return backend_->operations; }

private:
    struct Backend final : KeychainBackend
    {
        Items items;
        int failure = Keychain::statusSuccess;
        Operation failingOperation = Operation::Read;
        int operationFailure = Keychain::statusSuccess;
        bool hold = false;
        int operations = 0;
        std::vector<std::function<void()>> held;

        void start(Operation operation, const QString& service, const QString& account, const QString& secret,
                   std::function<void(const Keychain::Answer&)> done) override
        {
            ++operations;
            Keychain::Answer answer;
            const auto key = qMakePair(service, account);
            const int failing = operationFailure != Keychain::statusSuccess && operation == failingOperation
                                    ? operationFailure
                                    : failure;
            if (failing != Keychain::statusSuccess) {
                answer.status = failing;
                answer.detail = QStringLiteral("memory keyring failure");
            } else if (operation == Operation::Write) {
                items.insert(key, secret);
            } else if (!items.contains(key)) {
                answer.status = Keychain::statusNotFound;
            } else if (operation == Operation::Read) {
                answer.secret = items.value(key);
            } else {
                items.remove(key);
            }
            auto deliver = [done = std::move(done), answer] { done(answer); };
            if (hold)
                held.push_back(std::move(deliver));
            else
                QTimer::singleShot(0, std::move(deliver));
        }
    };
    Backend* backend_ = nullptr;
    std::unique_ptr<KeychainBackend> previous_;
};
