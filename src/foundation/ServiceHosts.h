// The addresses of the outside services, kept as configuration so that a test, a staging set-up or a
// moved service needs no new build. They live in one JSON file, "ServiceHosts.json", in the application's
// support folder: an object whose keys name the services and whose values are base addresses. A key that
// is absent or unusable falls back to the real default; a missing or unreadable file means every default.
//
// Every address must be an absolute https address with a host and without user, query or fragment,
// since the connections to these services are verified TLS and the callers append paths to them.
//
// A value type: load it where needed (it reads the file once per load), save it atomically. Keys this
// edition does not know are kept when the file is saved again.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class ServiceHosts
{
public:
    // The euro reference-rates feed. Default: the European Central Bank's public web host.
    static QString exchangeRatesHostKey() { return QStringLiteral("exchangeRatesHost"); }
    // The bank-information service that converts Swiss account and clearing numbers into IBANs. There is
    // no public address to default to, so the default is a placeholder in the reserved ".invalid" domain:
    // it never resolves, and the look-up fails cleanly until the address is configured here.
    static QString bankInformationServiceKey() { return QStringLiteral("bankInformationServiceBaseAddress"); }

    static QString fileName() { return QStringLiteral("ServiceHosts.json"); }
    // applicationSupportFolderPath()/ServiceHosts.json
    static QString filePath();

    // Every known key with its default.
    static QStringList knownKeys();
    static QUrl defaultAddress(const QString& key);

    // A set of addresses holding only the defaults.
    ServiceHosts() = default;

    // The addresses of the file at filePath() (or at path). The result is always usable; the error
    // out-parameter says what was wrong (unreadable file, not JSON, a bad value) and stays null when the
    // file was sound or absent.
    static ServiceHosts load(QString* error = nullptr);
    static ServiceHosts loadFromFile(const QString& path, QString* error = nullptr);

    // The address for a key: the configured one when valid, else the default (an invalid URL for a
    // key that has no default).
    QUrl address(const QString& key) const;
    QUrl exchangeRatesHost() const { return address(exchangeRatesHostKey()); }
    QUrl bankInformationServiceBaseAddress() const { return address(bankInformationServiceKey()); }

    // Sets a key's address; refuses (false, with the reason) an address that is not an absolute https
    // address with a host and without user, query or fragment.
    bool setAddress(const QString& key, const QUrl& address, QString* error = nullptr);

    // Writes the file atomically (the folder is made when missing); false with the reason on failure,
    // and then the previous file is left as it was.
    bool save(QString* error = nullptr) const;
    bool saveToFile(const QString& path, QString* error = nullptr) const;

    // Empty when the address may serve as a service's base address, else why not.
    static QString problemWithAddress(const QUrl& address);

private:
    QJsonObject values_;
};
