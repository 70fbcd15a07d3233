// links: zv_model
// Decodes arbitrary bytes as an archive of an own account against the account's allow-list. An account
// that decodes must answer its derived values, make its registry row, and archive and decode again.
#include "model/MyAccount.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

// With ZV_FUZZ_SEEDS set to the corpus folder, writes archives of a cash and a bank account there first, so
// the fuzzer starts from real archives.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString folder = qEnvironmentVariable("ZV_FUZZ_SEEDS");
    if (folder.isEmpty())
        return 0;
    const auto cash = MyAccount::create();
    cash->setMyAccountName(QStringLiteral("Cash"));
    cash->setIsCashAccount(true);
    const auto bank = MyAccount::create();
    bank->setMyAccountName(QStringLiteral("Salary"));
    bank->setMyClearing(QStringLiteral("700"));
    bank->setMyIBAN(QStringLiteral("CH9300762011623852957"));
    bank->setMyName(QStringLiteral("Muster AG"));
    bank->setMyZip(QStringLiteral("8001"));
    bank->setMyCity(QStringLiteral("Zürich"));
    bank->setMyTelebankingContract(QStringLiteral("1234"));
    const std::pair<const char*, std::shared_ptr<MyAccount>> seeds[] = {{"cash", cash}, {"bank", bank}};
    for (const auto& [name, account] : seeds) {
        QFile file(QDir(folder).filePath(QStringLiteral("seed-%1.archive").arg(QLatin1String(name))));
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.write(account->archivedData());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::shared_ptr<MyAccount> account = MyAccount::accountWithArchivedData(bytes, &error);
    if (!account)
        return 0;
    (void)account->description();
    (void)account->exportDescription();
    (void)account->dictionaryRepresentation();
    (void)account->isBankAccountOKError();
    (void)account->isRequiredComplete();
    const QByteArray again = account->archivedData(&error);
    if (again.isEmpty() || !MyAccount::accountWithArchivedData(again, &error))
        std::abort();
    return 0;
}
