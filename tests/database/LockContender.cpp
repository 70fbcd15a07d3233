// The second (and third) process of the tests of the database's shared files. ZOLVAN_ROOT comes from the
// parent; a test may start it under another user id. Exit 0 when all went as it should.
//   contend <user> <host> <binder> <rounds> <marker>
//       takes the binder's lock <rounds> times; while it holds the lock it creates <marker> exclusively, so
//       two holders at once show as a failed creation (exit 3).
//   hold <user> <host> <binder>
//       takes the lock, says "locked" and waits to be killed.
//   lock <user> <host> <binder>
//       takes the lock once (exit 4 when refused).
//   transfer <user> <host> <sender> <target> <count> <tag>
//       opens <sender> and sends <count> new payments ("<tag>-<n>") to <target>, one at a time.
//   transferAll <user> <host> <sender> <target>
//       opens <sender>, says "opened" and sends its payments to <target>, one at a time.
//   receive <user> <host> <target> <stop-file>
//       opens <target> and takes in what was sent to it until <stop-file> exists, then once more.
//   record <binder> <rounds>
//       records "<binder>-<n>" as this user's current binder <rounds> times; before each write the file
//       must still hold this user's previous record (another process wrote it back older: exit 3).
//   mark <store> <flag-text> <clear-text> <remove-account> <add-text>
//       loads the statement store, says "loaded" and waits for a line; then flags the entry with the
//       first booking text, clears the flag of the second, removes the entries of the account ("-": none
//       of either), adds an entry with the last text, saves and says "saved".
//   edocs <store> <add-id> <delete-id> <seen-id>
//       loads the e-documents store, says "loaded" and waits for a line; then adds a BCV statement of
//       <add-id>, deletes the record of <delete-id>, marks the record of <seen-id> seen ("-": none of
//       either), saves and says "saved".
//   probe <file>
//       reads the shared file of that name the way the program does; it must come back.
//   guard <path>
//       takes the guard of the file, says "held" and waits to be killed.
//   report <tag> <count>
//       reports <count> errors ("<tag> <n>") to the program's error log.
//   reportAtExit <tag>
//       reports "<tag>" from the destructor of a static made before the error log, as the backup writer
//       does when it finishes a write while the program exits.
//   ezag <file> <rounds>
//       raises today's postal order counter of one account <rounds> times and says each number it took.
//   merge <user> <host> <binder> <other>
//       opens <binder>, says "opened", merges <other> into it and says "merged <outcome>".
//   importLoop <other package> <folder>
//       says "ready", then imports the other package's binders into <folder>/0, <folder>/1, ... one pass
//       after the other, saying "pass <n>" after each, until it is killed.
#include "binder/ZVNDocument.h"
#include "database/ZVNBindersManager.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNImportBindersPass.h"
#include "database/ZVNLock.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/kinds/PaymentQR.h"
#include "paymentfiles/EZAGOrderNumbersManager.h"
#include "platform/SharedFileGuard.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

int contend(const QString& binder, int rounds, const QByteArray& marker)
{
    int taken = 0;
    for (int attempt = 0; taken < rounds && attempt < rounds * 2000; ++attempt) {
        auto locks = ZVNLock::locks();
        if (!locks->lockDocument(binder)) {
            QThread::usleep(3000);
            continue;
        }
        const int fd = ::open(marker.constData(), O_CREAT | O_EXCL | O_WRONLY, 0644);
        if (fd < 0) {
            std::fprintf(stderr, "two holders at once in round %d\n", taken);
            return 3;
        }
        ::close(fd);
        QThread::usleep(300);
        ::unlink(marker.constData());
        if (!locks->unlockDocument(binder))
            return 5;
        ++taken;
        QThread::usleep(200);
    }
    std::printf("%d\n", taken);
    return taken == rounds ? 0 : 6;
}

int lock(const QString& binder)
{
    auto locks = ZVNLock::locks();
    if (locks->cannotTell() || !locks->lockDocument(binder)) {
        std::fprintf(stderr, "the lock of %s was refused\n", qPrintable(binder));
        return 4;
    }
    return 0;
}

int transfer(const QString& sender, const QString& target, int count, const QString& tag)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    if (!manager.defineDocumentNamedAsCurrent(sender + QStringLiteral(".ZVda")))
        return 8;
    for (int n = 0; n < count; ++n) {
        auto payment = Entry::create<PaymentQR>();
        payment->setBeneficiary(QStringLiteral("%1-%2").arg(tag).arg(n));
        manager.currentDocument()->addPayment(payment);
        if (!manager.transferPaymentsToBinder({payment}, target)) {
            std::fprintf(stderr, "transfer %d refused\n", n);
            return 3;
        }
    }
    manager.closeAllDocuments();
    return 0;
}

int transferAll(const QString& sender, const QString& target)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    if (!manager.defineDocumentNamedAsCurrent(sender + QStringLiteral(".ZVda")))
        return 8;
    std::printf("opened\n");
    std::fflush(stdout);
    const PaymentList payments = manager.currentDocument()->currentPaymentsArray();
    for (const auto& payment : payments)
        if (!manager.transferPaymentsToBinder({payment}, target))
            return 3;
    manager.closeAllDocuments();
    return 0;
}

int receive(const QString& target, const QString& stopFile)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    if (!manager.defineDocumentNamedAsCurrent(target + QStringLiteral(".ZVda")))
        return 8;
    for (;;) {
        const bool last = QFileInfo::exists(stopFile);
        manager.importTransferredPayments();
        if (last)
            break;
        QThread::usleep(500);
    }
    manager.closeAllDocuments();
    return 0;
}

int merge(const QString& binder, const QString& other)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    if (!manager.defineDocumentNamedAsCurrent(binder + QStringLiteral(".ZVda")))
        return 8;
    std::printf("opened\n");
    std::fflush(stdout);
    const auto outcome = manager.importAndMergeBinder(other);
    std::printf("merged %d\n", int(outcome));
    std::fflush(stdout);
    return outcome == ZVNDocumentsManager::MergeOutcome::Merged ? 0 : 5;
}

int record(const QString& binder, int rounds)
{
    auto& binders = ZVNBindersManager::sharedBindersManager();
    QString previous;
    for (int n = 0; n < rounds; ++n) {
        const auto file = binders.currentBinderForUserDictionary();
        const QString found = file ? file->value(hostAndUserName()).toString() : QString();
        if (!previous.isNull() && found != previous) {
            std::fprintf(stderr, "round %d: the record holds \"%s\", not \"%s\"\n", n, qPrintable(found),
                         qPrintable(previous));
            return 3;
        }
        previous = QStringLiteral("%1-%2").arg(binder).arg(n);
        if (!binders.setCurrentDocumentNameDefinedInDatabasePlist(previous))
            return 5;
    }
    return 0;
}

ZVNBankEntryPtr entryWithText(const ZVNSharedBankEntries& store, const QString& text)
{
    for (const ZVNBankEntryPtr& entry : store.allBankEntries())
        if (entry->text() == text)
            return entry;
    return nullptr;
}

int mark(const QString& path, const QString& flagText, const QString& clearText, const QString& removeAccount,
         const QString& addText)
{
    QString error;
    auto store = ZVNSharedBankEntries::loadedBankEntries(path, &error);
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 8;
    }
    std::printf("loaded\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    const auto flagged = entryWithText(*store, flagText);
    if (!flagged)
        return 9;
    flagged->setFlag(true);
    if (clearText != QLatin1String("-")) {
        const auto cleared = entryWithText(*store, clearText);
        if (!cleared)
            return 9;
        cleared->setFlag(false);
    }
    if (removeAccount != QLatin1String("-"))
        store->removeEntriesForAccountNoIndex(removeAccount);
    // Another entry of the same statement, so the store files it as any other.
    BankEntryRecord record = flagged->record();
    record.text = addText;
    record.amount = Decimal(7);
    store->addBankEntry(ZVNBankEntry::bankEntryWithRecord(record));
    if (!store->save(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 5;
    }
    std::printf("saved\n");
    std::fflush(stdout);
    return 0;
}

int eDocuments(const QString& path, const QString& addID, const QString& deleteID, const QString& seenID)
{
    QString error;
    auto store = ZVNEDocumentsManager::loadedEDocumentsManager(path, &error);
    if (!store) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 8;
    }
    std::printf("loaded\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);
    auto record = std::make_shared<ZVNEDocument>();
    record->setBank(QStringLiteral("BCV"));
    record->setAccountForBankConnectionAsDirectory(QStringLiteral("CH7500767000123456789"));
    record->setUniqueIDFromBank(addID);
    record->setFile(addID + QStringLiteral(".pdf"));
    record->setType(3);
    record->setDate(QDateTime(QDate(2026, 3, 31), QTime(12, 0)));
    store->addEDocument(record);
    if (deleteID != QLatin1String("-")) {
        const ZVNEDocumentPtr deleted = store->eDocumentForUniqueID(deleteID);
        if (!deleted)
            return 9;
        store->deleteEDocuments({deleted});
    }
    if (seenID != QLatin1String("-")) {
        const ZVNEDocumentPtr seen = store->eDocumentForUniqueID(seenID);
        if (!seen)
            return 9;
        seen->setSeen(true);
    }
    if (!store->save(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 5;
    }
    std::printf("saved\n");
    std::fflush(stdout);
    return 0;
}

int probe(const QString& file)
{
    if (file == QLatin1String("Locks"))
        return ZVNLock::locks()->cannotTell() ? 0 : 10;
    if (file == ZVNBindersManager::recordFileName()) {
        ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist();
        return 0;
    }
    if (file == ZVNDocumentsManager::transferredPaymentsFileName()) {
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        manager.defineDocumentNamedAsCurrent(QStringLiteral("Privat.ZVda"));
        manager.importTransferredPayments();
        manager.closeAllDocuments();
        return 0;
    }
    if (file == QLatin1String("SharedBankEntries")) {
        bool missing = false;
        return ZVNSharedBankEntries::loadedBankEntries(ZVNSharedBankEntries::sharedBankEntriesPath(), nullptr,
                                                       &missing) ||
                       missing
                   ? 10
                   : 0;
    }
    return 2;
}

int ezag(const QString& file, int rounds)
{
    EZAGOrderNumbersManager numbers(file, [] { return QDate::currentDate(); });
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    const QString account = QStringLiteral("25-9876-7");
    for (int n = 0; n < rounds; ++n) {
        if (!numbers.incrementEZAGOrderNumberForDateAccountCurrency(day, account, QStringLiteral("CHF")))
            return 5;
        std::printf("%lld\n",
                    numbers.lastEZAGOrderNumberForDateAccountCurrency(day, account, QStringLiteral("CHF")));
    }
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    const QString command = args[1];
    if (command == QLatin1String("record") && args.size() == 4)
        return record(args[2], args[3].toInt());
    if (command == QLatin1String("mark") && args.size() == 7)
        return mark(args[2], args[3], args[4], args[5], args[6]);
    if (command == QLatin1String("edocs") && args.size() == 6)
        return eDocuments(args[2], args[3], args[4], args[5]);
    if (command == QLatin1String("probe"))
        return probe(args[2]);
    if (command == QLatin1String("report") && args.size() == 4) {
        for (int n = 0; n < args[3].toInt(); ++n)
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("%1-%2").arg(args[2]).arg(n), "-[Contender report]");
        return ZVNErrorsReporting::sharedErrorsReporting().lastSaveFailure().isEmpty() ? 0 : 5;
    }
    if (command == QLatin1String("reportAtExit")) {
        struct ReportsWhenDestroyed
        {
            QString tag;
            ~ReportsWhenDestroyed()
            {
                ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                    tag, "-[Contender exit]");
            }
        };
        static const ReportsWhenDestroyed late{args[2]};
        ZVNErrorsReporting::sharedErrorsReporting();
        return 0;
    }
    if (command == QLatin1String("importLoop") && args.size() == 4) {
        std::printf("ready\n");
        std::fflush(stdout);
        for (int n = 0;; ++n) {
            const QString package = args[3] + QLatin1Char('/') + QString::number(n);
            if (!QDir().mkpath(package))
                return 4;
            ZVNImportBindersPass pass(package, args[2]);
            if (!pass.run(ZVNImportBindersPass::bindersInPackage(args[2])).errors.isEmpty())
                return 5;
            std::printf("pass %d\n", n);
            std::fflush(stdout);
        }
    }
    if (command == QLatin1String("ezag") && args.size() == 4)
        return ezag(args[2], args[3].toInt());
    if (command == QLatin1String("guard")) {
        const SharedFileGuard guard(args[2]);
        if (!guard.held())
            return 4;
        std::printf("held\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }
    if (args.size() < 5)
        return 2;
    ZVNLock::setProcessIdentity({args[2], args[3], QString::number(QCoreApplication::applicationPid())});
    const QString binder = args[4];
    if (command == QLatin1String("hold")) {
        if (!ZVNLock::locks()->lockDocument(binder))
            return 4;
        std::printf("locked\n");
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    }
    if (command == QLatin1String("contend") && args.size() == 7)
        return contend(binder, args[5].toInt(), QFile::encodeName(args[6]));
    if (command == QLatin1String("lock"))
        return lock(binder);
    if (command == QLatin1String("merge") && args.size() == 6)
        return merge(binder, args[5]);
    if (command == QLatin1String("transferAll") && args.size() == 6)
        return transferAll(binder, args[5]);
    if (command == QLatin1String("transfer") && args.size() == 8)
        return transfer(binder, args[5], args[6].toInt(), args[7]);
    if (command == QLatin1String("receive") && args.size() == 6)
        return receive(binder, args[5]);
    return 2;
}
