// The digests of the passwords that guard a protected binder, stored in each user record's "password".
// Argon2id through libsodium: a random salt per digest, the cost and the version inside the stored text
// ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"), verified in constant time. Protection is an access gate
// for people at this computer: the binder file itself is not encrypted.
//
// The password reaches these functions as UTF-8 bytes that are wiped before the function returns, whatever
// the outcome; nothing here logs a password or a digest. Each digest or check costs a noticeable fraction of
// a second by design: call them off the main thread. Thread-safe.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ZVNPasswordDigest {

struct Cost
{
    unsigned long long opsLimit = 0;
    size_t memLimit = 0;
};
// The cost of new digests: one check takes a few tenths of a second on one core.
Cost defaultCost();
// The least cost the library accepts; for digests that are to be upgraded (and for tests).
Cost minimumCost();
// The highest cost a stored digest may ask for, well above defaultCost. The cost is read from the binder
// file, so without a bound a crafted file makes every try take seconds and a gigabyte, with no way to stop
// it; a digest above it is refused without being run.
Cost maximumAcceptedCost();

enum class Check {
    Match,
    Mismatch,
    // A digest of an earlier edition (a decimal number made with its private salt): it cannot be checked
    // here, and nothing lets the user past it.
    EarlierDigest,
    // A digest of our form whose cost is above maximumAcceptedCost (or cannot be read): not run.
    CostRefused,
};

// A new digest of the password; a null text when the library fails (out of memory). Wipes `password`.
QString digest(QByteArray& password, const Cost& cost = defaultCost());
// Compares the password with a stored digest. An empty stored digest never matches. Wipes `password`.
Check verify(const QString& stored, QByteArray& password);
// Whether a digest of ours was made with another cost than `cost` (it is made anew on the next right entry).
bool needsRehash(const QString& stored, const Cost& cost = defaultCost());
// Whether the text has the form of our digests.
bool isOurDigest(const QString& stored);
// The cost written in a digest of ours ("m=<KiB>,t=<passes>,p=<lanes>"); nothing when it cannot be read.
std::optional<Cost> costOfDigest(const QString& stored);
// Whether a digest of ours may be run: its cost is readable and within maximumAcceptedCost.
bool isCostAccepted(const QString& stored);

// The password typed in a field as UTF-8; the text's own buffer is wiped.
QByteArray takeUtf8(QString& text);
// Overwrites the buffers with zeros and empties them.
void wipe(QByteArray& bytes);
void wipe(QString& text);

} // namespace ZVNPasswordDigest
