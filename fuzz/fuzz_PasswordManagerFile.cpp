// links: zv_connection
// Decodes arbitrary bytes as the remembered-logins file "PWM" against its allow-list. A manager that decodes
// must answer every login it holds, take a new one and give it up again, and archive and decode again.
#include "connection/ZVNPasswordManager.h"
#include "platform/ArchiveObject.h"
#include "platform/KeyedArchiver.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {

QString& fuzzBinderName()
{
    static QString name;
    return name;
}

// A file as the application writes it: two binders, two banks, logins 1 and 2, a Paynet login.
QByteArray fuzzSeedFile()
{
    auto manager = std::make_shared<ZVNPasswordManager>();
    const std::pair<const char*, const char*> binders[] = {{"Household", "CH93 0076 2011 6238 5295 7"},
                                                           {"Firm | 2024", "CH5604835012345678009"}};
    for (const auto& [binder, iban] : binders) {
        fuzzBinderName() = QString::fromUtf8(binder);
        manager->storeLoginForBankIbanLoginNumber(QStringLiteral("K-100"), QStringLiteral("UBS"),
                                                  QString::fromLatin1(iban), 1);
        manager->storeLoginForBankIbanLoginNumber(QStringLiteral("anna"), QStringLiteral("UBS"),
                                                  QString::fromLatin1(iban), 2);
        manager->storeLoginForBankIbanLoginNumber(QStringLiteral("9912345"), QStringLiteral("CS"),
                                                  QString::fromLatin1(iban), 1);
    }
    manager->storeLoginForBankIbanLoginNumber(QStringLiteral("41010000000000001"), QStringLiteral("PN"),
                                              QStringLiteral("Paynet"), 1);
    return KeyedArchiver::archivedDataWithRootObject(ArchiveValue(manager));
}

// Every (binder, bank, IBAN, number) the file holds is asked for as the login pane would ask.
void fuzzAskEveryLogin(const ZVNPasswordManager& manager)
{
    for (const auto& [binder, bankLevel] : manager.logins()->entries) {
        const auto banks = bankLevel.toDictionary();
        if (!banks)
            continue;
        fuzzBinderName() = binder.toString();
        for (const auto& [bank, ibanLevel] : banks->entries) {
            const auto ibans = ibanLevel.toDictionary();
            if (!ibans)
                continue;
            for (const auto& [iban, numberLevel] : ibans->entries) {
                const auto numbers = numberLevel.toDictionary();
                if (!numbers)
                    continue;
                for (const auto& entry : numbers->entries)
                    (void)manager.loginForBankIbanLoginNumber(bank.toString(), iban.toString(),
                                                              int(entry.first.toInt64()));
            }
        }
    }
}

} // namespace

// With ZV_FUZZ_SEEDS set to the corpus folder, writes a file as the tests write it there first.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ZVNPasswordManager::setCurrentBinderNameProvider([] { return fuzzBinderName(); });
    const QString folder = qEnvironmentVariable("ZV_FUZZ_SEEDS");
    if (folder.isEmpty())
        return 0;
    QFile file(QDir(folder).filePath(QStringLiteral("seed-PWM")));
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write(fuzzSeedFile());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::shared_ptr<ZVNPasswordManager> manager =
        ZVNPasswordManager::managerWithArchivedData(bytes, &error);
    if (!manager)
        return 0;
    fuzzAskEveryLogin(*manager);
    // A login stored into whatever the file holds is found again, and removed again.
    fuzzBinderName() = QStringLiteral("Household");
    manager->storeLoginForBankIbanLoginNumber(QStringLiteral("K-7"), QStringLiteral("UBS"),
                                              QStringLiteral("CH93 0076 2011 6238 5295 7"), 1);
    if (manager->loginForBankIbanLoginNumber(QStringLiteral("UBS"), QStringLiteral("CH9300762011623852957"),
                                             1) != QStringLiteral("K-7"))
        std::abort();
    manager->removeLoginForBankIbanLoginNumber(QStringLiteral("UBS"), QStringLiteral("CH9300762011623852957"),
                                               1);
    if (!manager
             ->loginForBankIbanLoginNumber(QStringLiteral("UBS"), QStringLiteral("CH9300762011623852957"), 1)
             .isNull())
        std::abort();
    (void)manager->previousPaynetLogin();
    const QByteArray again = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(manager), &error);
    if (again.isEmpty() || !ZVNPasswordManager::managerWithArchivedData(again, &error)) {
        std::fprintf(stderr, "archived again: %s\n", qPrintable(error));
        std::abort();
    }
    return 0;
}
