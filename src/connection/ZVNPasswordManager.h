// Remembered logins and their passwords. The login identifiers live in the small keyed archive "PWM" in the
// database folder: binder name -> bank code -> IBAN without blanks -> login number -> login identifier
// (number 1 is the contract or user identification of the login pane, 2 its second user field). The
// passwords live in the desktop keyring only (service "Zolvan+"), one item per binder, bank and login, so
// that one login used at two banks keeps two passwords; no password is ever written into "PWM".
//
// "PWM" is shared by every copy of the program on the database, of every user: each change is made under
// the file's guard to what the file holds at that moment (SharedFileChange) and written atomically at once,
// so a crash loses nothing remembered and one copy never writes over a login another remembered meanwhile.
// A login is looked up in the file's latest version. A file that cannot be read, or that holds anything but
// a manager of the allowed classes, is moved aside and reported; the manager then starts empty.
//
// The keyring operations answer later through their callbacks (the keyring may ask to be unlocked). The
// application controller owns the one instance; main thread only.
#pragma once

#include "platform/ArchiveObject.h"
#include "platform/FileReading.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QObject;

class ZVNPasswordManager : public ArchiveObject
{
public:
    static QString staticArchiveClassName() { return QStringLiteral("ZVNPasswordManager"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // The classes "PWM" may hold: the manager, dictionaries, texts and numbers.
    static const ArchiveClassSet& secureCodingClasses();

    ZVNPasswordManager();

    // The manager of the file at `path` (a missing file gives an empty one), which then saves itself there
    // after each change. An unreadable or foreign file is moved aside; `report` then says what happened
    // (it is also written to the error log).
    static std::shared_ptr<ZVNPasswordManager> loadFromFile(const QString& path, QString* report = nullptr);
    // The manager archived in `data`, read against the allow-list and within the limits of "PWM"; null and
    // the reason when the bytes hold anything else.
    static std::shared_ptr<ZVNPasswordManager> managerWithArchivedData(const QByteArray& data,
                                                                       QString* error = nullptr);
    // Writes the file now (atomically) unless another copy wrote it since this one did (each change is
    // written when it is made, so that version holds them); false and the reason when it could not be
    // written.
    bool saveToFile(QString* error = nullptr) const;
    QString filePath() const { return filePath_; }
    void setFilePath(const QString& path) { filePath_ = path; }

    // --- Login identifiers, for the binder shown in the main window ---------------------------------------
    // Null when the bank, the IBAN or the binder name is null or nothing is stored.
    QString loginForBankIbanLoginNumber(const QString& bank, const QString& iban, int loginNumber) const;
    // Stores it, creating the missing levels, and saves; nothing when the bank, the IBAN, the binder name or
    // the login is null.
    void storeLoginForBankIbanLoginNumber(const QString& login, const QString& bank, const QString& iban,
                                          int loginNumber);
    // Removes that entry and saves; nothing when an argument or a level is missing.
    void removeLoginForBankIbanLoginNumber(const QString& bank, const QString& iban, int loginNumber);
    QString previousPaynetLogin() const;
    // binder name -> bank -> IBAN -> login number -> login.
    const std::shared_ptr<ArchiveDictionary>& logins() const { return logins_; }
    // Where the binder name comes from (the main window's binder unless a test says otherwise).
    static void setCurrentBinderNameProvider(std::function<QString()> provider);
    // The binder the logins are kept for; the connection sheet keys the keyring's passwords by it too.
    static QString currentBinderName();

    // --- Passwords in the keyring
    // ---------------------------------------------------------------------------- The keyring item's
    // account: binder, bank code and login, each with "\" and "|" escaped, joined by "|". Null when one is
    // empty.
    static QString keychainKeyForBinderBankLogin(const QString& binder, const QString& bank,
                                                 const QString& login);
    static QString keychainService() { return QStringLiteral("Zolvan+"); }

    using StatusCallback = std::function<void(bool succeeded, int status)>;
    using PasswordCallback = std::function<void(const QString& password, int status)>;
    // Each answers once, later; not at all once `context` (when given) is gone. An empty password, binder,
    // bank or login gives the status -909 and nothing reaches the keyring.
    static void storePasswordForBinderBankLogin(const QString& password, const QString& binder,
                                                const QString& bank, const QString& login, QObject* context,
                                                StatusCallback done);
    // The password, or a null text and the keyring's status (not found, no keyring, refused).
    static void passwordForBinderBankLogin(const QString& binder, const QString& bank, const QString& login,
                                           QObject* context, PasswordCallback done);
    static void deletePasswordForBinderBankLogin(const QString& binder, const QString& bank,
                                                 const QString& login, QObject* context, StatusCallback done);
    // Replaces the stored password by the new one in one write: when the write fails the old password
    // stays. The status is that of the write.
    static void updateWithPasswordForBinderBankLogin(const QString& password, const QString& binder,
                                                     const QString& bank, const QString& login,
                                                     QObject* context, StatusCallback done);
    // A callback for a change of a remembered password that writes a failure to the error log, under
    // `context`, as "Keychain error: couldn't <action> the password with status <status text>" (`action`:
    // "store", "replace" or "remove"). A removal that finds nothing to remove is no failure. The user sees
    // nothing of it.
    static StatusCallback reportingFailureToErrorLog(const char* action, const char* context);
    // The text for a keyring status, in the interface language.
    static QString keychainStatusAsString(int status);
    // Whether a keyring answers at all, and when not, the reason to show beside the "remember" box.
    static void probeKeyring(QObject* context,
                             std::function<void(bool reachable, const QString& reason)> done);

    // "%@ %@ %@" of binder name, IBAN without blanks and login; null when one is null.
    static QString keychainAccountStringWithDocumentIbanLogin(const QString& binder, const QString& iban,
                                                              const QString& login);

private:
    // Makes the change (false: nothing changed) to the logins the file holds now, and saves them.
    void changeLogins(const std::function<bool(ArchiveDictionary& logins)>& change);
    // Writes the logins in memory, under the file's guard.
    bool writeFile(QString* error) const;
    // Takes in the file's latest version when another copy replaced it since it was read or written.
    void followFile() const;

    // The copy in memory follows the file, also when a login is only looked up.
    mutable std::shared_ptr<ArchiveDictionary> logins_;
    mutable FileReading::Stamp fileStamp_;
    QString filePath_;
};
