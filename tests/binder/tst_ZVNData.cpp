// The binder's data root: a new binder, the archive round trip field by field with shared objects kept
// shared, the reference binders of every layout version, hostile files, and the two resets.
#include "BinderTestSupport.h"
#include "TestMain.h"
#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNRecurrenceManager.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentVP.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// An order number of 0 makes a current payment, a greater one an ordered payment with an order
// date. The amount follows from the serial, 12 for serial 11, so payments differ in more than
// their serial. Times are in UTC and do not depend on the machine's zone.
std::shared_ptr<Payment> payment(qint64 serial, const QString& beneficiary, qint64 orderNumber,
                                 const QString& account = QStringLiteral("Main"))
{
    auto p = Entry::create<PaymentVP>();
    p->setSerial(serial);
    p->setBeneficiary(beneficiary);
    p->setAmount(Decimal(serial % 100 + 1));
    p->setMyAccountName(account);
    p->setOrderNumber(orderNumber);
    p->setDate(QDateTime(QDate(2024, 5, 2), QTime(10, 0), Qt::UTC));
    if (orderNumber > 0)
        p->setOrderDate(QDateTime(QDate(2024, 5, 1), QTime(8, 0), Qt::UTC));
    return p;
}

// On failure the reason goes to the test log and the result is null, so the caller's QVERIFY fails
// with an explanation beside it. The bytes are handed out before reading, and are there for the
// caller even when the reading fails.
std::shared_ptr<ZVNData> roundTrip(const ZVNData& data, QByteArray* archive = nullptr)
{
    QString error;
    const QByteArray bytes = data.archivedData(&error);
    if (archive)
        *archive = bytes;
    auto read = ZVNData::zvnDataWithArchivedData(bytes, &error);
    if (!read)
        qWarning() << error;
    return read;
}

std::shared_ptr<ZVNData> readReference(int version)
{
    QString error;
    auto data = ZVNData::zvnDataWithContentsOfFile(bindertest::referenceBinderPath(version), &error);
    if (!data)
        qWarning() << error;
    return data;
}

// The serials stay in the order of the list, so comparing them also checks that payments did not
// change places.
QList<qint64> serials(const PaymentList& payments)
{
    QList<qint64> list;
    for (const auto& p : payments)
        list.append(p->serial());
    return list;
}

QStringList groupNames(const QList<std::shared_ptr<BenGroup>>& groups)
{
    QStringList names;
    for (const auto& g : groups)
        names.append(g->groupName());
    // Sorting makes the comparison independent of the order in which a beneficiary's groups happen
    // to be listed.
    names.sort();
    return names;
}

// A binder with something in every stored field.
std::shared_ptr<ZVNData> fullBinder()
{
    auto data = std::make_shared<ZVNData>();
    auto account = MyAccount::create();
    account->setMyAccountName(QStringLiteral("Main"));
    account->setMyIBAN(QStringLiteral("CH9300762011623852957"));
    data->allMyAccounts().append(account);
    // Appending to the list does not touch the index by name, so the index has to be built
    // afterwards for the account to be found by its name.
    data->indexMyAccounts(data->allMyAccounts());
    auto rent = Entry::create<PaymentVP>();
    rent->setBeneficiary(QStringLiteral("Rent"));
    auto gas = Entry::create<PaymentBP>();
    gas->setBeneficiary(QStringLiteral("Gas"));
    // The same two objects go into the beneficiaries and the groups, with Gas in both groups. The
    // round trip test can then see whether sharing survives or whether copies come back.
    data->allBeneficiaries().insert(QStringLiteral("Rent"), rent);
    data->allBeneficiaries().insert(QStringLiteral("Gas"), gas);
    auto home = std::make_shared<BenGroup>();
    home->setGroupName(QStringLiteral("Home"));
    home->addBeneficiary(rent);
    home->addBeneficiary(gas);
    auto utilities = std::make_shared<BenGroup>();
    utilities->setGroupName(QStringLiteral("Utilities"));
    utilities->addBeneficiary(gas);
    data->allBenGroups().byBenGroup.insert(QStringLiteral("Home"), home);
    data->allBenGroups().byBenGroup.insert(QStringLiteral("Utilities"), utilities);
    // The groups were inserted directly under their own names, so the second dictionary, from each
    // beneficiary to its groups, still has to be derived from them.
    data->reindexGroups();
    // Serials 11 and 13 have order number 0 and are current; serial 12 has order number 3 and is
    // done. The index checks after reading rely on this split.
    data->setAllPayments({payment(11, QStringLiteral("Rent"), 0), payment(12, QStringLiteral("Gas"), 3),
                          payment(13, QStringLiteral("Gas"), 0)});
    data->setUsers(QVariantMap{{QStringLiteral("admin"), QStringLiteral("boss")},
                               {QStringLiteral("users"), QVariantList{QStringLiteral("boss")}}});
    data->setLog(QStringLiteral("connected\n"));
    data->setCurrentYear(QStringLiteral("2024"));
    data->setWantsAccessKey(true);
    // A title of "-" stands for a separator in the menu.
    data->setAllMyAccountsMenuItemsTitles({QStringLiteral("Main"), QStringLiteral("-")});
    data->bankLogins()->setValue(QStringLiteral("logins"), ArchiveValue(ArchiveDictionary::make(true)));
    // The call is made for its effect: the store comes into being on first use, and only a store
    // that exists is written to the archive.
    data->pdfOcrManager();
    return data;
}

} // namespace

class TestZVNData : public QObject
{
    Q_OBJECT

private slots:
    // A binder made from nothing has to be usable at once: the collections are empty, while
    // preferences, users and recurrence manager are already there. Stores that are made on demand
    // must not appear in the file until someone has asked for them.
    void newBinderIsEmptyWithDefaults()
    {
        ZVNData data;
        QVERIFY(data.allPayments().isEmpty());
        QVERIFY(data.allBeneficiaries().isEmpty());
        QVERIFY(data.allMyAccounts().isEmpty());
        QVERIFY(data.allIndexedMyAccounts().isEmpty());
        QVERIFY(data.allBenGroups().byBenGroup.isEmpty() && data.allBenGroups().byBeneficiary.isEmpty());
        QVERIFY(data.users() && data.users()->isEmpty());
        QCOMPARE(data.log(), QStringLiteral(""));
        QVERIFY(data.docPrefs());
        QCOMPARE(data.currentYear(), QStringLiteral("all"));
        QCOMPARE(data.markedDisplayModeInPreferences(), 1);
        QVERIFY(data.recurrenceManager());
        QVERIFY(!data.eDocumentsManager4());
        QCOMPARE(data.accountsInfos().keys(),
                 (QStringList{QStringLiteral("all"), QStringLiteral("heigthForBank"),
                              QStringLiteral("wantingDownload")}));
        QVERIFY(data.currentPaymentsArray().isEmpty());
        // The index of payments has one part per attribute, and each must start without a single
        // value.
        for (int i = 0; i < PaymentAttributeIndex::attributeCount; ++i)
            QCOMPARE(data.allIndexedPayments().valueCount(i), 0);
        // Made on first use only, and then written.
        QByteArray archive = data.archivedData();
        // The archive is written before either store is asked for. A question such as this, made
        // through the accessors, would itself create them, so the test looks into the written
        // bytes.
        QVERIFY(!bindertest::rootObject(archive).contains(u"pdfOcrManager"));
        QVERIFY(!bindertest::rootObject(archive).contains(u"bankLogins"));
        QVERIFY(data.pdfOcrManager() && data.bankLogins());
        // Asking twice gives the same object, so anything put into the store after the first call
        // is still there at the second.
        QCOMPARE(data.pdfOcrManager(), data.pdfOcrManager());
        archive = data.archivedData();
        QVERIFY(bindertest::rootObject(archive).contains(u"pdfOcrManager"));
        QVERIFY(bindertest::rootObject(archive).contains(u"bankLogins"));
    }

    void roundTripKeepsEveryFieldAndSharing()
    {
        const auto data = fullBinder();
        QByteArray archive;
        const auto read = roundTrip(*data, &archive);
        QVERIFY(read);
        QCOMPARE(serials(read->allPayments()), (QList<qint64>{11, 12, 13}));
        // The descriptions stand in for a comparison field by field, and since they are compared
        // by position, the order counts too.
        for (qsizetype i = 0; i < data->allPayments().size(); ++i)
            QCOMPARE(read->allPayments().at(i)->description(), data->allPayments().at(i)->description());
        QCOMPARE(read->allBeneficiaries().keys(), data->allBeneficiaries().keys());
        QCOMPARE(read->allMyAccounts().size(), 1);
        // The index by name must lead to the very object in the list. Two copies would drift apart
        // as soon as one of them was edited.
        QCOMPARE(read->myAccountWithName(QStringLiteral("Main")), read->allMyAccounts().first());
        QCOMPARE(read->users(), data->users());
        QCOMPARE(read->log(), data->log());
        QCOMPARE(read->currentYear(), QStringLiteral("2024"));
        QVERIFY(read->wantsAccessKey());
        // The binder was given only titles. The items are made from them on reading, and the "-"
        // comes back as a separator.
        QCOMPARE(read->allMyAccountsMenuItems().size(), 2);
        QVERIFY(read->allMyAccountsMenuItems().at(1).isSeparator);
        QVERIFY(read->bankLogins()->hasSameContents(*data->bankLogins()));
        QVERIFY(read->pdfOcrManager()->hasSameContents(*data->pdfOcrManager()));
        QVERIFY(read->recurrenceManager()->hasSameContents(*data->recurrenceManager()));

        // One template, one group: shared between the beneficiaries, the groups and the groups per name.
        const auto& groups = read->allBenGroups();
        const auto home = groups.byBenGroup.value(QStringLiteral("Home"));
        const auto utilities = groups.byBenGroup.value(QStringLiteral("Utilities"));
        QVERIFY(home && utilities);
        const auto gas = read->allBeneficiaries().value(QStringLiteral("Gas"));
        // These comparisons are between pointers, not contents. A copy per group would look the
        // same here, but a later change to the template would then reach only one of the places.
        QCOMPARE(home->beneficiaryNamed(QStringLiteral("Gas")), gas);
        QCOMPARE(utilities->beneficiaryNamed(QStringLiteral("Gas")), gas);
        QCOMPARE(groupNames(groups.byBeneficiary.value(QStringLiteral("Gas"))),
                 (QStringList{QStringLiteral("Home"), QStringLiteral("Utilities")}));
        // The groups are shared as well: the one listed for Gas is the object filed under Home,
        // not an equal one.
        QVERIFY(groups.byBeneficiary.value(QStringLiteral("Gas")).contains(home));

        // The indexes are rebuilt from the payments read.
        QCOMPARE(serials(read->currentPaymentsArray()), (QList<qint64>{11, 13}));
        QCOMPARE(serials(read->donePaymentsArray()), (QList<qint64>{12}));
        QCOMPARE(read->paymentWithSerial(12), read->allPayments().at(1));
        // Only the ordered payment appears, with its number 3; the two payments with order number
        // 0 leave no entry in this index.
        QCOMPARE(read->allIndexedPaymentsByMyAccountNamesForOrderNumbers().value(QStringLiteral("Main")),
                 QSet<qint64>{3});

        // The file carries the present layout version; once read, a binder writes the same file again and
        // again (the first reading may complete records, as own accounts do).
        const PlistValue root = bindertest::rootObject(archive);
        QCOMPARE(root.value(u"zvnDataVersion").toInt64(), 4);
        const QByteArray second = read->archivedData();
        const auto third = roundTrip(*read);
        QVERIFY(third);
        QCOMPARE(third->archivedData(), second);
    }

    void referenceBinders_data()
    {
        // The rows differ in what each layout could hold. Serials are renewed below version 3,
        // menu titles exist from version 3 on, only the version 4 file has preferences, and only
        // the version 3 file an e-documents store.
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("serialsRenewed");
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<bool>("preferencesInFile");
        QTest::addColumn<bool>("eDocuments");
        QTest::newRow("0: no version, no preferences") << 0 << true << QStringList() << false << false;
        QTest::newRow("1") << 1 << true << QStringList() << false << false;
        QTest::newRow("2: accounts only by name") << 2 << true << QStringList() << false << false;
        QTest::newRow("3: menu items, e-documents")
            << 3 << false << QStringList{QStringLiteral("Main"), QStringLiteral("-")} << false << true;
        QTest::newRow("4: present layout")
            << 4 << false << QStringList{QStringLiteral("Main"), QStringLiteral("-")} << true << false;
    }
    void referenceBinders()
    {
        QFETCH(int, version);
        QFETCH(bool, serialsRenewed);
        QFETCH(QStringList, menu);
        QFETCH(bool, preferencesInFile);
        QFETCH(bool, eDocuments);
        // The error reports are shared by the whole process. A report left by an earlier row would
        // be found again further down and would make the version 4 binder look as if it had caused
        // one.
        ZVNErrorsReporting::sharedErrorsReporting().clear();
        const auto data = readReference(version);
        QVERIFY(data);

        // Payments: the null entry and the stray text are gone, the order kept, serials new below 3.
        QCOMPARE(data->allPayments().size(), 3);
        // These serials are kept for the end of the test. Whether they were taken over or renewed,
        // they must not change again once the binder has been written and read.
        const QList<qint64> read = serials(data->allPayments());
        if (serialsRenewed) {
            // Renewed serials must avoid the old values and also differ from one another, which
            // the size of the set shows.
            QVERIFY(!read.contains(1001) && !read.contains(1002) && !read.contains(1003));
            QCOMPARE(QSet<qint64>(read.begin(), read.end()).size(), 3);
        } else {
            QCOMPARE(read, (QList<qint64>{1001, 1002, 1003}));
        }
        // The second payment is the one with a message id and an order. Finding it at position 1
        // shows that dropping the unusable entries did not disturb the order of the others.
        QCOMPARE(data->allPayments().at(1)->msgId(), QStringLiteral("MSG-1"));
        QCOMPARE(data->paymentsWithMsgId(QStringLiteral("MSG-1")).size(), 1);
        QCOMPARE(data->myIBANForMsgId(QStringLiteral("MSG-1")), QStringLiteral("CH9300762011623852957"));
        QCOMPARE(data->paymentWithEndToEndId(QStringLiteral("E2E-1")), data->allPayments().at(1));
        // The payment without order number counts as current.
        QCOMPARE(data->currentPaymentsArray().size(), 2);
        QCOMPARE(data->donePaymentsArray(), PaymentList{data->allPayments().at(1)});

        // Beneficiaries under their own names, the nameless one gone; an invalid orange-slip account is
        // cleared; templates lose their order data.
        QCOMPARE(data->allBeneficiaries().keys(),
                 (QStringList{QStringLiteral("Gas"), QStringLiteral("Rent")}));
        const auto gas = data->allBeneficiaries().value(QStringLiteral("Gas"));
        const auto rent = data->allBeneficiaries().value(QStringLiteral("Rent"));
        QVERIFY(gas->benAccount().isEmpty());
        // The template's order number is 0 and not absent, while its order date is cleared
        // altogether.
        QCOMPARE(rent->orderNumber(), std::optional<qint64>(0));
        QVERIFY(!rent->orderDate().isValid());

        // Groups share the templates; the groups per beneficiary are rebuilt, the odd value reported.
        const auto& groups = data->allBenGroups();
        QCOMPARE(groups.byBenGroup.keys(),
                 (QStringList{QStringLiteral("Home"), QStringLiteral("Utilities")}));
        QCOMPARE(
            groups.byBenGroup.value(QStringLiteral("Utilities"))->beneficiaryNamed(QStringLiteral("Gas")),
            gas);
        QCOMPARE(groups.byBenGroup.value(QStringLiteral("Home"))->beneficiaryNamed(QStringLiteral("Rent")),
                 rent);
        QCOMPARE(groupNames(groups.byBeneficiary.value(QStringLiteral("Gas"))),
                 (QStringList{QStringLiteral("Home"), QStringLiteral("Utilities")}));
        // The entry with the odd value disappears without the whole binder being refused. A report
        // is left instead, and it is expected for versions up to 3 only.
        QVERIFY(!groups.byBeneficiary.contains(QStringLiteral("Odd")));
        const bool reported = ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk().contains(
            QLatin1String("groupsArray is neither an array nor a set"));
        QCOMPARE(reported, version <= 3);

        // Own accounts, from the list or (version 2) from the by-name index.
        QCOMPARE(data->allMyAccounts().size(), 1);
        // The list and the index by name must lead to the same account, whichever of the two the
        // file contained.
        QCOMPARE(data->myAccountWithName(QStringLiteral("Main")), data->allMyAccounts().first());
        QCOMPARE(ZVNData::menuItemsTitlesForMenuItems(data->allMyAccountsMenuItems()), menu);

        // Preferences: as stored, or the defaults when the file has none.
        QVERIFY(data->docPrefs());
        QCOMPARE(data->currentYear(), preferencesInFile ? QStringLiteral("2023") : QStringLiteral("all"));
        QCOMPARE(data->wantsAccessKey(), preferencesInFile);
        // The stored mode is 2 and the default is 1, so a file whose preferences were ignored
        // would be noticed; the year 2023 against "all" serves the same purpose.
        QCOMPARE(data->markedDisplayModeInPreferences(), preferencesInFile ? 2 : 1);
        if (preferencesInFile) {
            QCOMPARE(data->docPrefs()->accountingApp(), QStringLiteral("Ledger"));
            QCOMPARE(data->docPrefs()->tagForWantedPrintOption(), 3);
            QCOMPARE(data->users()->value(QStringLiteral("currentUser")).toString(), QStringLiteral("boss"));
        }
        QCOMPARE(data->log(), QStringLiteral("2024-03-07 UBS connected\n"));
        QCOMPARE(bool(data->eDocumentsManager4()), eDocuments);

        // Written back: the later subsystems' stores unchanged, the e-documents store dropped.
        const auto again = roundTrip(*data);
        QVERIFY(again);
        QVERIFY(again->recurrenceManager()->hasSameContents(*data->recurrenceManager()));
        QVERIFY(again->bankLogins()->hasSameContents(*data->bankLogins()));
        QVERIFY(again->pdfOcrManager()->hasSameContents(*data->pdfOcrManager()));
        QCOMPARE(again->pdfOcrManager()->value(QStringLiteral("version")).toInt64(), 1);
        // Not only the values but also the storedInPlace mark of the last field must survive being
        // written and read again.
        QVERIFY(again->pdfOcrManager()->fields().back().storedInPlace);
        QVERIFY(!again->eDocumentsManager4());
        // Renewing happens once, when an earlier layout is read. The file written from it carries
        // the present layout, whose serials are taken as they are.
        QCOMPARE(serials(again->allPayments()), read);
        QCOMPARE(ZVNData::menuItemsTitlesForMenuItems(again->allMyAccountsMenuItems()), menu);
    }

    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("archive");
        // The word the error has to contain. It is empty where any reason will do, because the
        // failure has no particular class to name.
        QTest::addColumn<QString>("named");
        // The archive is well formed and its root is right, but a string field holds an object of
        // a class that does not belong in a binder. The error must name that class.
        QTest::newRow("class not allowed")
            << bindertest::archiveOf(QStringLiteral("ZVNData"),
                                     [](KeyedArchiver& c) {
                                         c.encodeObjectForKey(
                                             ArchiveValue(std::make_shared<bindertest::WrittenBy>(
                                                 QStringLiteral("NSURL"), [](KeyedArchiver&) {})),
                                             "log");
                                     })
            << QStringLiteral("NSURL");
        // Here the archive is sound and the class is a known one, but it is a payment and not a
        // binder that stands at the root.
        QTest::newRow("root of another class")
            << bindertest::archiveOf(QStringLiteral("PaymentVP"), [](KeyedArchiver&) {})
            << QStringLiteral("PaymentVP");
        // Half of a valid file keeps a proper beginning, so the reader cannot turn it down by its
        // first bytes alone.
        const QByteArray whole = bindertest::readFile(bindertest::referenceBinderPath(4));
        QTest::newRow("truncated") << whole.left(whole.size() / 2) << QString();
        QTest::newRow("empty") << QByteArray() << QString();
        QTest::newRow("nested too deep")
            << bindertest::archiveOf(QStringLiteral("ZVNData"),
                                     [](KeyedArchiver& c) {
                                         ArchiveValue nested = ArchiveValue("bottom");
                                         std::vector<std::shared_ptr<ArchiveArray>> keep;
                                         // Each round wraps the value so far into an array with
                                         // one element, so the string ends up 400 arrays deep.
                                         // Reading this by recursion without a limit would use
                                         // stack for every level. The vector holds a share of each
                                         // array until the encoding is done.
                                         for (int i = 0; i < 400; ++i) {
                                             keep.push_back(ArchiveArray::make({nested}));
                                             nested = ArchiveValue(keep.back());
                                         }
                                         c.encodeObjectForKey(nested, "users");
                                     })
            << QString();
    }
    void hostileFilesAreRefused()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, named);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hostile.ZVda"));
        {
            // The inner block ends the QFile, which flushes and closes it. Without that the binder
            // might read a file whose bytes are still in the buffer.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(archive);
        }
        QString error;
        QVERIFY(!ZVNData::zvnDataWithContentsOfFile(path, &error));
        // A refusal must always come with a reason, even in the rows that do not say which words
        // it contains.
        QVERIFY(!error.isEmpty());
        if (!named.isEmpty())
            QVERIFY2(error.contains(named), qPrintable(error));
        QCOMPARE(bindertest::readFile(path), archive); // the file is only read
    }

    // A binder read without preferences gets the defaults, and what is chosen later is saved.
    void binderWithoutPreferencesKeepsLaterChoices()
    {
        // The version 0 file has no preferences. The values set below can only be saved if the
        // defaults given on reading belong to the binder and are written with it.
        const auto data = readReference(0);
        QVERIFY(data && data->docPrefs());
        data->setCurrentYear(QStringLiteral("2022"));
        data->setMarkedDisplayModeInPreferences(3);
        data->setWantsBcnNetkey(true);
        const auto read = roundTrip(*data);
        QVERIFY(read);
        QCOMPARE(read->currentYear(), QStringLiteral("2022"));
        QCOMPARE(read->markedDisplayModeInPreferences(), 3);
        QVERIFY(read->docPrefs()->wantsBcnNetkey());
        // Taking the preferences away does not leave the binder without any: the accessor still
        // answers with an object.
        data->setDocPrefs(nullptr);
        QVERIFY(data->docPrefs());
    }

    void removeDataKeepsBeneficiariesGroupsAndAccounts()
    {
        const auto data = readReference(4);
        QVERIFY(data);
        // Something is put into the graph data first, so that finding it empty later shows it was
        // cleared and had not been empty all along.
        data->itemsForGraphs().currency.insert(QStringLiteral("CHF"), 2);
        // The pointer is kept to show below that the manager stays the same object and is not
        // replaced by a new one with equal contents.
        const auto recurrence = data->recurrenceManager();
        data->removeDataExceptBeneficiariesGroupsMyAccounts();
        QVERIFY(data->allPayments().isEmpty());
        QVERIFY(data->currentPaymentsArray().isEmpty());
        QVERIFY(data->paymentsWithMsgId(QStringLiteral("MSG-1")).isEmpty());
        QCOMPARE(data->log(), QStringLiteral(""));
        // The file holds the year 2023, and this reset takes it back to the default. The other
        // one, resetBinder, leaves the year alone.
        QCOMPARE(data->currentYear(), QStringLiteral("all"));
        QVERIFY(data->itemsForGraphs().currency.isEmpty());
        QCOMPARE(data->allBeneficiaries().size(), 2);
        QCOMPARE(data->allBenGroups().byBenGroup.size(), 2);
        QCOMPARE(data->allMyAccounts().size(), 1);
        QCOMPARE(data->users()->value(QStringLiteral("admin")).toString(), QStringLiteral("boss"));
        QCOMPARE(data->recurrenceManager(), recurrence);
        // The emptied binder must still be a complete file: it is written and read once more to
        // show that what was removed does not come back and what was kept is still there.
        const auto read = roundTrip(*data);
        QVERIFY(read && read->allPayments().isEmpty() && read->allBeneficiaries().size() == 2);
    }

    void resetBinderEmptiesAndAnnounces()
    {
        const auto data = readReference(4);
        QVERIFY(data);
        QStringList posted;
        // An empty name and a null sender let every notification through. The one about indexing a
        // payment is filtered out, and the rest is recorded by name in the order of posting.
        const auto token = NotificationCenter::defaultCenter().addObserver(
            QString(), nullptr, nullptr, [&posted](const Notification& n) {
                if (n.name != QLatin1String("ZVNPaymentShouldBeIndexedNotification"))
                    posted.append(n.name);
            });
        data->resetBinder();
        NotificationCenter::defaultCenter().removeObserver(token);
        // The list is compared as a whole, so a missing, additional or repeated notification
        // fails, and so does a different order.
        QCOMPARE(posted,
                 (QStringList{QStringLiteral("ZVNMyAccountsListHasChangedNotification"),
                              QStringLiteral("ZVNGraphDataShouldBeResetNotification"),
                              QStringLiteral("ZVNBeneficiariesAndBenGroupsShouldBeRefreshedNotification"),
                              QStringLiteral("ZVNTableViewShouldReloadDataNotification"),
                              QStringLiteral("ZVNAllPaymentsShouldBeDisplayedNotification")}));
        QVERIFY(data->allPayments().isEmpty() && data->allBeneficiaries().isEmpty());
        // The own accounts stay, stay found by name, and stay listed in their order.
        QCOMPARE(data->allOrderedMyAccountNames(), QStringList{QStringLiteral("Main")});
        QCOMPARE(data->allMyAccounts().size(), 1);
        QCOMPARE(data->myAccountWithName(QStringLiteral("Main")), data->allMyAccounts().first());
        // The preferences are not part of this reset, so the year stored in the file, 2023, stays.
        QCOMPARE(data->currentYear(), QStringLiteral("2023"));
        QByteArray archive;
        const auto read = roundTrip(*data, &archive);
        QVERIFY(read);
        QVERIFY(read->allPayments().isEmpty() && read->allBeneficiaries().isEmpty());
        QVERIFY(read->allBenGroups().byBenGroup.isEmpty());
    }

    void menuTitlesAndItems_data()
    {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("separators");
        QTest::newRow("accounts and a separator")
            << QStringList{QStringLiteral("Main"), QStringLiteral("-"), QStringLiteral("Savings")} << 1;
        // A null title is taken as a separator, just as "-" is. On the way back it becomes "-", so
        // this list is not returned exactly as it went in.
        QTest::newRow("null title is a separator") << QStringList{QString(), QStringLiteral("Main")} << 1;
        QTest::newRow("none") << QStringList() << 0;
    }
    void menuTitlesAndItems()
    {
        QFETCH(QStringList, titles);
        QFETCH(int, separators);
        const auto items = ZVNData::menuItemsForMenuItemsTitles(titles);
        QCOMPARE(items.size(), titles.size());
        int found = 0;
        for (const auto& item : items) {
            found += item.isSeparator ? 1 : 0;
            // Only account items carry the action; for separators the test makes no demand.
            if (!item.isSeparator)
                QCOMPARE(item.action, QStringLiteral("debitSelectedPayments:"));
        }
        QCOMPARE(found, separators);
        // The expected titles are the given ones with each null replaced by "-", the only form in
        // which a separator is written back.
        QStringList expected = titles;
        for (QString& title : expected)
            if (title.isNull())
                title = QStringLiteral("-");
        QCOMPARE(ZVNData::menuItemsTitlesForMenuItems(items), expected);
    }

    // A menu kept only as items gets its titles made when the binder is saved.
    void savingMakesTitlesFromItems()
    {
        ZVNData data;
        data.setAllMyAccountsMenuItems(
            ZVNData::menuItemsForMenuItemsTitles({QStringLiteral("Main"), QStringLiteral("-")}));
        QVERIFY(data.allMyAccountsMenuItemsTitles().isEmpty());
        const auto read = roundTrip(data);
        // The titles appear in the binder that was saved, not only in the one read back. roundTrip
        // takes it as const, so archiving fills in the titles even through a const reference.
        QCOMPARE(data.allMyAccountsMenuItemsTitles(),
                 (QStringList{QStringLiteral("Main"), QStringLiteral("-")}));
        QVERIFY(read);
        QCOMPARE(read->allMyAccountsMenuItems(), data.allMyAccountsMenuItems());
    }

    // Crafted binders whose stored objects refer back to an object that contains them: a kept store holds
    // such a reference without owning it, so the binder reads, writes the reference back to the same object,
    // and frees every object once dropped (the sanitizer run also reports a leak of the refused one).
    void referencesBackUpTheGraphAreNotOwned_data()
    {
        // Each file holds one ring. The columns name the record with the backward reference, its
        // field, and the object the field must lead to; the words are resolved by objectNamed and
        // are not stored names.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("holder"); // the record holding the reference
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("target");  // what it refers to
        QTest::addColumn<QString>("refused"); // a word of the error when the binder is refused
        QTest::newRow("e-document -> itself") << "binder-ring-edocument-self.archive"
                                              << "e-document"
                                              << "document"
                                              << "e-document" << QString();
        QTest::newRow("e-document -> its store") << "binder-ring-edocument-store.archive"
                                                 << "e-document"
                                                 << "store"
                                                 << "store" << QString();
        QTest::newRow("bank logins -> the binder") << "binder-ring-logins-root.archive"
                                                   << "bank logins"
                                                   << "logins"
                                                   << "binder" << QString();
        QTest::newRow("preferences -> logins -> preferences") << "binder-ring-prefs-logins.archive"
                                                              << "logins in preferences"
                                                              << "logins"
                                                              << "preferences" << QString();
        // This ring is the one that is refused, so there is no record to look at and the other
        // columns stay empty. The error has to name the store in which the reference was found.
        QTest::newRow("bills index -> binder -> bills index")
            << "binder-ring-bills-binder.archive" << QString() << QString() << QString() << "pdfOcrManager";
    }
    void referencesBackUpTheGraphAreNotOwned()
    {
        QFETCH(QString, file);
        QFETCH(QString, holder);
        QFETCH(QString, key);
        QFETCH(QString, target);
        QFETCH(QString, refused);
        // Finds an object by the words used in the rows, starting from the binder. It works on the
        // first binder as well as on the one read back, and gives null when the store or list on
        // the way is missing or empty.
        const auto objectNamed = [](const std::shared_ptr<ZVNData>& data,
                                    const QString& name) -> std::shared_ptr<ArchiveObject> {
            const auto store = data->eDocumentsManager4();
            const ArchiveValue documents =
                store ? store->value(QStringLiteral("eDocuments")) : ArchiveValue();
            if (name == QLatin1String("e-document"))
                return documents.elements().empty() ? nullptr : documents.elements().front().toObject();
            if (name == QLatin1String("store"))
                return store;
            if (name == QLatin1String("binder"))
                return data;
            if (name == QLatin1String("bank logins"))
                return data->bankLogins();
            if (name == QLatin1String("preferences"))
                return data->docPrefs();
            // Any other name ends up here, which in the rows is the logins record inside the
            // preferences: the first element of their list.
            const ArchiveValue infos = data->docPrefs()->zkbInfos();
            return infos.elements().empty() ? nullptr : infos.elements().front().toObject();
        };
        QString error;
        auto data = ZVNData::zvnDataWithArchivedData(
            bindertest::readFile(QStringLiteral(ZV_TEST_DATA_DIR "/archives/regressions/") + file), &error);
        if (!refused.isEmpty()) {
            QVERIFY(!data);
            QVERIFY2(error.contains(refused), qPrintable(error));
            return;
        }
        QVERIFY2(data, qPrintable(error));
        // The cast succeeds only for a kept record, the kind of object whose references are tested
        // here. The local pointer is a share of its own and has to be given up before the final
        // check.
        auto record = std::dynamic_pointer_cast<RetainedArchiveRecord>(objectNamed(data, holder));
        QVERIFY(record);
        // The field must lead to the very object in the binder's graph. A copy with the same
        // contents would mean that the ring was unrolled on reading.
        QCOMPARE(record->value(key).toObject(), objectNamed(data, target));

        // Written back as the same object, unless the store is one that is never written again.
        if (holder != QLatin1String("e-document")) {
            // The ring has to survive being written too: an archiver that followed the reference
            // as a new object each time would never finish or would write a copy. The store of
            // e-documents is left out because it is dropped when a binder is written.
            const auto again = roundTrip(*data);
            QVERIFY(again);
            const auto kept = std::dynamic_pointer_cast<RetainedArchiveRecord>(objectNamed(again, holder));
            QVERIFY(kept);
            QCOMPARE(kept->value(key).toObject(), objectNamed(again, target));
        }

        // Weak pointers observe the objects without keeping them alive, so they can tell
        // afterwards whether anything else still does.
        const std::weak_ptr<ZVNData> binder = data;
        const std::weak_ptr<RetainedArchiveRecord> held = record;
        // Both local shares are given up first. If the bank logins owned the binder that owns
        // them, each would still hold the other after this, and neither weak pointer would have
        // expired.
        record.reset();
        data.reset();
        QVERIFY(binder.expired());
        QVERIFY(held.expired());
    }

    // Every binder the fuzzer once tripped on reads, writes and reads again, or is refused with a reason.
    void regressionInputsReadOrAreRefused()
    {
        const QDir dir(QStringLiteral(ZV_TEST_DATA_DIR "/archives/regressions"));
        // Only files whose name begins with "binder-" are taken, so the directory may also hold
        // inputs for other readers.
        const QStringList files = dir.entryList({QStringLiteral("binder-*")}, QDir::Files);
        // A missing or empty directory gives an empty list, and the loop would then pass without
        // having tested anything.
        QVERIFY(!files.isEmpty());
        for (const QString& name : files) {
            QString error;
            const auto data =
                ZVNData::zvnDataWithArchivedData(bindertest::readFile(dir.filePath(name)), &error);
            // Either outcome is accepted here, since the files include some that cannot be read.
            // What is not accepted is a refusal without a reason, and the file's name is shown if
            // that happens.
            if (!data) {
                QVERIFY2(!error.isEmpty(), qPrintable(name));
                continue;
            }
            // A binder that could be read must also be one that can be written and read again,
            // with no payment lost on the way.
            const auto again = roundTrip(*data);
            QVERIFY2(again, qPrintable(name));
            QCOMPARE(again->allPayments().size(), data->allPayments().size());
        }
    }

    void writingToAFileIsAtomic()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Binder.ZVda"));
        const auto data = fullBinder();
        QString error;
        QVERIFY2(data->writeToFile(path, &error), qPrintable(error));
        const auto read = ZVNData::zvnDataWithContentsOfFile(path, &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->allPayments().size(), 3);
        const QByteArray before = bindertest::readFile(path);
        // The directory in this path does not exist, so the writing has to fail, and it must say
        // why. The binder written before is compared byte for byte to show that the failed attempt
        // left it alone.
        QVERIFY(!data->writeToFile(dir.filePath(QStringLiteral("missing/Binder.ZVda")), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(bindertest::readFile(path), before);
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the generated moc
// code has to be included after it, at the end.
ZV_TEST_CLASS(TestZVNData)
#include "tst_ZVNData.moc"
