// The one place where secrets leave texts bound for the debug log, the bank log and alerts. A connector
// owns one masker for its session and registers every secret it learns (password, codes, session tokens);
// the masker then replaces, in any text handed to it:
// - the values of headers that carry credentials (Cookie, Set-Cookie, Authorization, XSRF/CSRF tokens),
// - the values of form, query, JSON and XML fields whose names say they hold a secret (password, PWD, TAN,
//   otp, PIN, SESS_ID, sessionId, secret, token, ...),
// - every registered secret wherever it stands, raw, percent-encoded (both forms of a blank) or in Base64
//   (standard and URL alphabets, with or without padding).
// A text may pass the masker more than once; masked parts stay masked.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class ZVNSecretMasker
{
public:
    // What stands in place of a secret.
    static QString mask() { return QStringLiteral("***"); }

    // Registers a secret value for this session; values shorter than minimumSecretLength are not
    // searched for (they would blank out ordinary digits), but their fields are still masked by name.
    static constexpr int minimumSecretLength = 3;
    void addSecret(const QString& value);
    void addSecretBytes(const QByteArray& value);
    void clearSecrets();
    int secretsCount() const { return int(forms_.size()); }

    QString masked(const QString& text) const;
    QByteArray masked(const QByteArray& text) const;

    // Whether a header's value is a credential.
    static bool isSensitiveHeader(const QByteArray& name);
    // Whether a field of that name holds a secret.
    static bool isSensitiveFieldName(const QString& name);
    // A field name that holds a secret in one bank's protocol only (a user id, a challenge answer), matched
    // whole and case-insensitively like the built-in short names; kept when the secrets are cleared.
    void addSensitiveFieldName(const QString& name);

private:
    QString maskedByNames(const QString& text) const;
    bool isSensitiveHere(const QString& name) const;
    QStringList extraNames_; // lower case
    QList<QByteArray> forms_; // every searched form of every secret, longest first
};
