#include "connection/ZVNPasswordManager.h"

#include "database/ZVNBindersManager.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/FileSystem.h"
#include "platform/Keychain.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/SharedFileChange.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

std::function<QString()>& pwmBinderNameProvider()
{
    static std::function<QString()> provider;
    return provider;
}

QString pwmCurrentBinderName()
{
    if (const auto& provider = pwmBinderNameProvider())
        return provider();
    return ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInMainWindowWithoutExtension();
}

QString pwmWithoutBlanks(const QString& text)
{
    if (text.isNull())
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

// The dictionary under `key`, made when `create` is set and it is missing (or not a dictionary).
std::shared_ptr<ArchiveDictionary> pwmLevel(ArchiveDictionary& parent, const ArchiveValue& key, bool create)
{
    if (auto level = parent.value(key).toDictionary())
        return level;
    if (!create)
        return nullptr;
    auto level = ArchiveDictionary::make(true);
    parent.insert(key, ArchiveValue(level));
    return level;
}

QString pwmEscapedKeyPart(QString part)
{
    part.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    part.replace(QLatin1Char('|'), QLatin1String("\\|"));
    return part;
}

// A few logins per bank and binder make a small file: these bounds stop a foreign file early.
ArchiveLimits pwmLimits()
{
    ArchiveLimits limits;
    limits.maxBytes = 16 * 1024 * 1024;
    limits.maxObjects = 200 * 1000;
    limits.maxDepth = 16;
    return limits;
}

// The manager at the root, else null with the reason.
std::shared_ptr<ZVNPasswordManager> pwmManagerAtRoot(const ArchiveValue& root, QString& error)
{
    auto manager = root.toObjectOfClass<ZVNPasswordManager>();
    if (!manager && error.isEmpty())
        error = QStringLiteral("its root is a %1").arg(root.archiveClassName());
    return manager;
}

// The logins are texts and numbers in at most four levels of dictionaries (binder, bank, IBAN, login
// number). Anything else would be read but could not be written back as "PWM" allows it: the next save
// would make a file that is refused at the following start, and every remembered login would be lost.
bool pwmHoldsOnlyLoginKinds(const ArchiveValue& value, int level)
{
    switch (value.kind()) {
    case ArchiveValue::Kind::String:
    case ArchiveValue::Kind::Integer:
    case ArchiveValue::Kind::Real:
    case ArchiveValue::Kind::Boolean:
        return level > 0;
    case ArchiveValue::Kind::Dictionary: {
        if (level >= 4)
            return false;
        const auto dictionary = value.toDictionary();
        for (const auto& [key, entry] : dictionary->entries)
            if (key.kind() == ArchiveValue::Kind::Dictionary || !pwmHoldsOnlyLoginKinds(key, level + 1) ||
                !pwmHoldsOnlyLoginKinds(entry, level + 1))
                return false;
        return true;
    }
    default:
        return false;
    }
}

// A tree of its own, every dictionary mutable: a file may name one dictionary at two places, and a login
// stored into it would then also appear at the other, one level deeper than the file allows.
std::shared_ptr<ArchiveDictionary> pwmCopiedLevel(const ArchiveDictionary& level)
{
    auto copy = ArchiveDictionary::make(true);
    copy->entries.reserve(level.entries.size());
    for (const auto& [key, value] : level.entries) {
        if (const auto inner = value.toDictionary())
            copy->entries.emplace_back(key, ArchiveValue(pwmCopiedLevel(*inner)));
        else
            copy->entries.emplace_back(key, value);
    }
    return copy;
}

void pwmReport(const QString& description, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(description, context);
}

} // namespace

ZVNPasswordManager::ZVNPasswordManager() : logins_(ArchiveDictionary::make(true)) {}

const ArchiveClassSet& ZVNPasswordManager::secureCodingClasses()
{
    static const ArchiveClassSet classes = ArchiveClassSet().add<ZVNPasswordManager>().addFoundation(
        {QStringLiteral("NSMutableDictionary"), QStringLiteral("NSMutableString"), QStringLiteral("NSString"),
         QStringLiteral("NSNumber")});
    return classes;
}

void ZVNPasswordManager::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeObjectForKey(ArchiveValue(logins_), "logins");
}

bool ZVNPasswordManager::initWithCoder(KeyedUnarchiver& coder)
{
    const ArchiveValue stored = coder.decodeObjectForKey("logins");
    if (stored.isNil()) {
        logins_ = ArchiveDictionary::make(true);
        return true;
    }
    logins_ = stored.toDictionary();
    if (!logins_) {
        coder.failWithError(QStringLiteral("The remembered logins are not a dictionary."));
        return false;
    }
    if (!pwmHoldsOnlyLoginKinds(stored, 0)) {
        logins_ = ArchiveDictionary::make(true);
        coder.failWithError(QStringLiteral(
            "The remembered logins hold something other than texts and numbers by binder, bank, "
            "IBAN and login number."));
        return false;
    }
    logins_ = pwmCopiedLevel(*logins_);
    return true;
}

std::shared_ptr<ZVNPasswordManager> ZVNPasswordManager::loadFromFile(const QString& path, QString* report)
{
    // Stamped before it is read: a version written meanwhile is read again at the next look-up.
    const FileReading::Stamp stamp = FileReading::stampOf(path);
    std::shared_ptr<ZVNPasswordManager> manager;
    if (QFileInfo::exists(path)) {
        QString error;
        manager = pwmManagerAtRoot(
            KeyedUnarchiver::unarchivedObjectFromFile(secureCodingClasses(), path, &error, pwmLimits()),
            error);
        if (!manager) {
            const QString aside = FileSystem::moveUnreadableAside(path);
            const QString message =
                !aside.isNull()
                    ? QStringLiteral("The remembered logins could not be read (%1); the file was moved to %2 "
                                     "and no login is remembered now.")
                          .arg(error, aside)
                    : QStringLiteral("The remembered logins could not be read (%1) nor moved aside; they are "
                                     "not written over.")
                          .arg(error);
            pwmReport(message, "+[ZVNPasswordManager loadFromFile:]");
            if (report)
                *report = message;
            manager = std::make_shared<ZVNPasswordManager>();
            // A file that could not be moved aside is kept as it is: nothing is saved over it.
            if (QFileInfo::exists(path))
                return manager;
        }
    }
    if (!manager)
        manager = std::make_shared<ZVNPasswordManager>();
    manager->filePath_ = path;
    manager->fileStamp_ = stamp;
    return manager;
}

std::shared_ptr<ZVNPasswordManager> ZVNPasswordManager::managerWithArchivedData(const QByteArray& data,
                                                                                QString* error)
{
    QString reason;
    auto manager = pwmManagerAtRoot(
        KeyedUnarchiver::unarchivedObjectOfClasses(secureCodingClasses(), data, &reason, pwmLimits()),
        reason);
    if (!manager && error)
        *error = reason;
    return manager;
}

bool ZVNPasswordManager::saveToFile(QString* error) const
{
    if (filePath_.isEmpty())
        return true;
    const SharedFileGuard guard(filePath_);
    if (!guard.held()) {
        if (error)
            *error = guard.errorString();
        return false;
    }
    // Each change was written when it was made: a version another copy wrote since holds them all.
    const FileReading::Stamp now = FileReading::stampOf(filePath_);
    if (now.isValid() && now != fileStamp_)
        return true;
    return writeFile(error);
}

bool ZVNPasswordManager::writeFile(QString* error) const
{
    // The root object is this manager; the archiver holds it only for the call.
    auto copy = std::make_shared<ZVNPasswordManager>();
    copy->logins_ = logins_;
    if (!KeyedArchiver::archiveRootObjectToFile(ArchiveValue(copy), filePath_, error))
        return false;
    fileStamp_ = FileReading::stampOf(filePath_); // under the guard: this copy's version
    return true;
}

void ZVNPasswordManager::changeLogins(const std::function<bool(ArchiveDictionary& logins)>& change)
{
    if (filePath_.isEmpty()) {
        change(*logins_);
        return;
    }
    bool made = false;
    const bool saved = SharedFileChange::change(
        filePath_, pwmLimits().maxBytes,
        {QStringLiteral("remembered logins"), "-[ZVNPasswordManager changeLogins:]"},
        [this](const QByteArray& data, QString* reason) {
            const auto current = managerWithArchivedData(data, reason);
            if (!current)
                return false;
            logins_ = current->logins_;
            return true;
        },
        [&](QString* error) {
            made = true;
            if (!change(*logins_))
                return true;
            return writeFile(error);
        },
        &pwmReport);
    // Not saved (reported): the change still holds for this session.
    if (!saved && !made)
        change(*logins_);
}

void ZVNPasswordManager::followFile() const
{
    if (filePath_.isEmpty())
        return;
    const FileReading::Stamp now = FileReading::stampOf(filePath_);
    if (!now.isValid() || now == fileStamp_)
        return;
    QByteArray data;
    if (FileReading::readAtMost(filePath_, pwmLimits().maxBytes, &data) != FileReading::Outcome::Read)
        return;
    // A version this copy cannot read is left for the next change, which reports and sets it aside.
    if (const auto current = managerWithArchivedData(data)) {
        logins_ = current->logins_;
        fileStamp_ = now;
    }
}

void ZVNPasswordManager::setCurrentBinderNameProvider(std::function<QString()> provider)
{
    pwmBinderNameProvider() = std::move(provider);
}

QString ZVNPasswordManager::currentBinderName()
{
    return pwmCurrentBinderName();
}

QString ZVNPasswordManager::loginForBankIbanLoginNumber(const QString& bank, const QString& iban,
                                                        int loginNumber) const
{
    const QString binder = pwmCurrentBinderName();
    if (bank.isNull() || iban.isNull() || binder.isNull())
        return QString();
    followFile();
    const auto banks = pwmLevel(*logins_, ArchiveValue(binder), false);
    const auto ibans = banks ? pwmLevel(*banks, ArchiveValue(bank), false) : nullptr;
    const auto numbers = ibans ? pwmLevel(*ibans, ArchiveValue(pwmWithoutBlanks(iban)), false) : nullptr;
    return numbers ? numbers->value(ArchiveValue(loginNumber)).toString() : QString();
}

void ZVNPasswordManager::storeLoginForBankIbanLoginNumber(const QString& login, const QString& bank,
                                                          const QString& iban, int loginNumber)
{
    const QString binder = pwmCurrentBinderName();
    if (login.isNull() || bank.isNull() || iban.isNull() || binder.isNull())
        return;
    changeLogins([&](ArchiveDictionary& logins) {
        const auto banks = pwmLevel(logins, ArchiveValue(binder), true);
        const auto ibans = pwmLevel(*banks, ArchiveValue(bank), true);
        const auto numbers = pwmLevel(*ibans, ArchiveValue(pwmWithoutBlanks(iban)), true);
        numbers->insert(ArchiveValue(loginNumber), ArchiveValue(login, true));
        return true;
    });
}

void ZVNPasswordManager::removeLoginForBankIbanLoginNumber(const QString& bank, const QString& iban,
                                                           int loginNumber)
{
    const QString binder = pwmCurrentBinderName();
    if (bank.isNull() || iban.isNull() || binder.isNull())
        return;
    changeLogins([&](ArchiveDictionary& logins) {
        const auto banks = pwmLevel(logins, ArchiveValue(binder), false);
        const auto ibans = banks ? pwmLevel(*banks, ArchiveValue(bank), false) : nullptr;
        const auto numbers = ibans ? pwmLevel(*ibans, ArchiveValue(pwmWithoutBlanks(iban)), false) : nullptr;
        if (!numbers || !numbers->contains(ArchiveValue(loginNumber)))
            return false;
        numbers->remove(ArchiveValue(loginNumber));
        return true;
    });
}

QString ZVNPasswordManager::previousPaynetLogin() const
{
    return loginForBankIbanLoginNumber(QStringLiteral("PN"),
                                       localizedMiscString(QStringLiteral("paynetEbill")), 1);
}

QString ZVNPasswordManager::keychainKeyForBinderBankLogin(const QString& binder, const QString& bank,
                                                          const QString& login)
{
    if (binder.isEmpty() || bank.isEmpty() || login.isEmpty())
        return QString();
    return pwmEscapedKeyPart(binder) + QLatin1Char('|') + pwmEscapedKeyPart(bank) + QLatin1Char('|') +
           pwmEscapedKeyPart(login);
}

void ZVNPasswordManager::storePasswordForBinderBankLogin(const QString& password, const QString& binder,
                                                         const QString& bank, const QString& login,
                                                         QObject* context, StatusCallback done)
{
    Keychain::writeSecret(keychainService(), keychainKeyForBinderBankLogin(binder, bank, login), password,
                          context, [done = std::move(done)](const Keychain::Answer& answer) {
                              if (done)
                                  done(answer.status == Keychain::statusSuccess, answer.status);
                          });
}

void ZVNPasswordManager::passwordForBinderBankLogin(const QString& binder, const QString& bank,
                                                    const QString& login, QObject* context,
                                                    PasswordCallback done)
{
    Keychain::readSecret(keychainService(), keychainKeyForBinderBankLogin(binder, bank, login), context,
                         [done = std::move(done)](const Keychain::Answer& answer) {
                             if (done)
                                 done(answer.status == Keychain::statusSuccess ? answer.secret : QString(),
                                      answer.status);
                         });
}

void ZVNPasswordManager::deletePasswordForBinderBankLogin(const QString& binder, const QString& bank,
                                                          const QString& login, QObject* context,
                                                          StatusCallback done)
{
    Keychain::deleteSecret(keychainService(), keychainKeyForBinderBankLogin(binder, bank, login), context,
                           [done = std::move(done)](const Keychain::Answer& answer) {
                               if (done)
                                   done(answer.status == Keychain::statusSuccess, answer.status);
                           });
}

void ZVNPasswordManager::updateWithPasswordForBinderBankLogin(const QString& password, const QString& binder,
                                                              const QString& bank, const QString& login,
                                                              QObject* context, StatusCallback done)
{
    // The keyring's write replaces the item in one step: removing the old password first would lose it
    // whenever the write then fails (a locked keyring, a refused unlock).
    storePasswordForBinderBankLogin(password, binder, bank, login, context, std::move(done));
}

ZVNPasswordManager::StatusCallback ZVNPasswordManager::reportingFailureToErrorLog(const char* action,
                                                                                  const char* context)
{
    const QString verb = QString::fromLatin1(action);
    return [verb, context](bool succeeded, int status) {
        if (succeeded || (verb == QLatin1String("remove") && status == Keychain::statusNotFound))
            return;
        pwmReport(QStringLiteral("Keychain error: couldn't %1 the password with status %2")
                      .arg(verb, keychainStatusAsString(status)),
                  context);
    };
}

QString ZVNPasswordManager::keychainStatusAsString(int status)
{
    static const QString table = QStringLiteral("LocalizedKeychainStatus");
    switch (status) {
    case Keychain::statusSuccess:
    case Keychain::statusMissingArgument:
    case Keychain::statusNotFound:
    case Keychain::statusNoKeyring:
    case Keychain::statusRefused:
        return localizedStringFromTable(table, QString::number(status));
    default:
        return localizedStringFromTable(table, QStringLiteral("other")).arg(status);
    }
}

void ZVNPasswordManager::probeKeyring(QObject* context,
                                      std::function<void(bool reachable, const QString& reason)> done)
{
    Keychain::readSecret(keychainService(), QStringLiteral("keyring-probe"), context,
                         [done = std::move(done)](const Keychain::Answer& answer) {
                             const bool reachable = answer.status == Keychain::statusSuccess ||
                                                    answer.status == Keychain::statusNotFound;
                             if (!done)
                                 return;
                             if (reachable) {
                                 done(true, QString());
                                 return;
                             }
                             done(false, localizedStringFromTable(QStringLiteral("LocalizedKeychainStatus"),
                                                                  QStringLiteral("rememberUnavailable"))
                                             .arg(keychainStatusAsString(answer.status)));
                         });
}

QString ZVNPasswordManager::keychainAccountStringWithDocumentIbanLogin(const QString& binder,
                                                                       const QString& iban,
                                                                       const QString& login)
{
    if (binder.isNull() || iban.isNull() || login.isNull())
        return QString();
    return QStringLiteral("%1 %2 %3").arg(binder, pwmWithoutBlanks(iban), login);
}
