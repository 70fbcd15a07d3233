#include "database/ZVNPasswordDigest.h"

#include <sodium.h>

#include <QRegularExpression>

namespace {

bool sodiumReady()
{
    // sodium_init is thread-safe and answers 1 once it ran before.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const QString& argon2idPrefix()
{
    static const QString prefix = QString::fromLatin1(crypto_pwhash_STRPREFIX);
    return prefix;
}

} // namespace

namespace ZVNPasswordDigest {

Cost defaultCost()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

Cost minimumCost()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

Cost maximumAcceptedCost()
{
    // Four times the passes and the memory of today's digests (and of the library's "moderate" cost): a
    // try stays within a few seconds and a few hundred megabytes.
    const Cost today = defaultCost();
    return {today.opsLimit * 4, today.memLimit * 4};
}

std::optional<Cost> costOfDigest(const QString& stored)
{
    if (!isOurDigest(stored))
        return std::nullopt;
    static const QRegularExpression parameters(
        QStringLiteral("^\\$argon2id\\$v=(\\d{1,3})\\$m=(\\d{1,10}),t=(\\d{1,10}),p=(\\d{1,3})\\$[A-Za-z0-9+/]+\\$[A-Za-z0-9+/]+$"));
    const QRegularExpressionMatch match = parameters.match(stored);
    if (!match.hasMatch())
        return std::nullopt;
    const unsigned long long kibibytes = match.captured(2).toULongLong();
    const unsigned long long passes = match.captured(3).toULongLong();
    const unsigned long long lanes = match.captured(4).toULongLong();
    if (kibibytes == 0 || passes == 0 || lanes == 0)
        return std::nullopt;
    return Cost{passes, size_t(kibibytes) * 1024};
}

bool isCostAccepted(const QString& stored)
{
    const std::optional<Cost> cost = costOfDigest(stored);
    const Cost bound = maximumAcceptedCost();
    return cost && cost->opsLimit <= bound.opsLimit && cost->memLimit <= bound.memLimit;
}

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) {
        bytes.detach();
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
    bytes.clear();
}

void wipe(QString& text)
{
    if (!text.isEmpty()) {
        text.detach();
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    }
    text.clear();
}

QByteArray takeUtf8(QString& text)
{
    QByteArray bytes = text.toUtf8();
    wipe(text);
    return bytes;
}

QString digest(QByteArray& password, const Cost& cost)
{
    char out[crypto_pwhash_STRBYTES] = {};
    const bool made = sodiumReady() &&
                      crypto_pwhash_str_alg(out, password.constData(), (unsigned long long)password.size(),
                                            cost.opsLimit, cost.memLimit, crypto_pwhash_ALG_ARGON2ID13) == 0;
    wipe(password);
    return made ? QString::fromLatin1(out) : QString();
}

bool isOurDigest(const QString& stored)
{
    return stored.startsWith(argon2idPrefix()) && stored.size() < int(crypto_pwhash_STRBYTES);
}

Check verify(const QString& stored, QByteArray& password)
{
    Check answer = Check::Mismatch;
    if (isOurDigest(stored) && !isCostAccepted(stored)) {
        answer = Check::CostRefused;
    } else if (isOurDigest(stored)) {
        const QByteArray text = stored.toLatin1();
        if (sodiumReady() && crypto_pwhash_str_verify(text.constData(), password.constData(),
                                                      (unsigned long long)password.size()) == 0)
            answer = Check::Match;
    } else if (!stored.isEmpty()) {
        answer = Check::EarlierDigest;
    }
    wipe(password);
    return answer;
}

bool needsRehash(const QString& stored, const Cost& cost)
{
    if (!isOurDigest(stored) || !sodiumReady())
        return false;
    const QByteArray text = stored.toLatin1();
    return crypto_pwhash_str_needs_rehash(text.constData(), cost.opsLimit, cost.memLimit) != 0;
}

} // namespace ZVNPasswordDigest
