// Every way a stored payment is changed leaves the binder's derived indexes as a binder read afresh from
// the same payments would build them: each payment stands once under its present value of every indexed
// attribute (a date's year, month and quarter and an order date's year and month included), the counts of
// exported payments per year and currency are those of the payments as they are, and no order number a
// payment carries is missing from its debit account's numbers.
#include "BinderTestSupport.h"
#include "FreshPreferencesFake.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/AppPreferencesProvider.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentSEPA.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <functional>

namespace {

const QDateTime kWritersDated(QDate(2024, 5, 2), QTime(10, 0));
const QDateTime kWritersOrdered(QDate(2024, 6, 1), QTime(9, 0));

// The automatic date (the day 400 days on, so in another year) and the automatic debit.
class IndexWritersPreferences : public FreshPreferencesFake
{
public:
    bool hasAutomaticDate() const override { return true; }
    qint64 automaticDateChoice() const override { return 2; }
    qint64 numberOfDaysAddedToDate() const override { return 400; }
    bool doesAutomaticallyDebitPayment() const override { return true; }
};

std::shared_ptr<Payment> indexWritersPayment(qint64 serial, qint64 orderNumber, bool foreign = false)
{
    std::shared_ptr<Payment> p;
    if (foreign)
        p = Entry::create<PaymentSEPA>();
    else
        p = Entry::create<PaymentQR>();
    p->setSerial(serial);
    p->setBeneficiary(QStringLiteral("Rent"));
    p->setAmount(Decimal(100 + serial));
    p->setMyAccountName(QStringLiteral("Main"));
    p->setDate(kWritersDated);
    p->setOrderNumber(orderNumber);
    if (orderNumber > 0) {
        p->setOrderDate(kWritersOrdered);
        p->setStatus(12); // exported
    }
    return p;
}

// A binder of two current payments, an order 7 of two payments and an order 8 of one, all exported in June
// 2024 from "Main"; the own accounts "Main" and "Savings".
struct IndexWritersBinder
{
    ZVNDocument document;
    std::shared_ptr<Payment> current = indexWritersPayment(1, 0);
    std::shared_ptr<Payment> currentToo = indexWritersPayment(2, 0, true);
    std::shared_ptr<Payment> ordered = indexWritersPayment(3, 7);
    std::shared_ptr<Payment> orderedToo = indexWritersPayment(4, 7, true);
    std::shared_ptr<Payment> alone = indexWritersPayment(5, 8);
    QTemporaryDir folder;

    IndexWritersBinder()
    {
        for (const QString& name : {QStringLiteral("Main"), QStringLiteral("Savings")}) {
            auto account = MyAccount::create();
            account->setMyAccountName(name);
            account->setMyIBAN(QStringLiteral("CH9300762011623852957"));
            account->setMyAccount(QStringLiteral("CH9300762011623852957"));
            account->setMyClearing(QStringLiteral("762"));
            document.zvnData().addAMyAccount(account);
        }
        for (const auto& p : {current, currentToo, ordered, orderedToo, alone})
            document.addPayment(p);
    }
    ZVNData& data() { return document.zvnData(); }
    // The record an export of order 7 into the temporary folder leaves, its file written.
    ZVNDocument::ExportUndoRecords exportOfOrder7()
    {
        QFile file(folder.filePath(QStringLiteral("order7.xml")));
        if (file.open(QIODevice::WriteOnly))
            file.write("<Document/>");
        ZVNDocument::ExportUndoRecords records;
        records[folder.path()] = {{QStringLiteral("order7.xml")}, {{ordered, 4}, {orderedToo, 4}}};
        return records;
    }
};

using IndexWriter = std::function<void(IndexWritersBinder&)>;

const QList<std::pair<const char*, IndexWriter>>& indexWriters()
{
    static const QList<std::pair<const char*, IndexWriter>> writers = {
        {"automatic items of a stored payment",
         [](IndexWritersBinder& b) {
             b.document.setLastDebitedMyAccount(QStringLiteral("Savings"));
             b.document.setAutomaticItemsInPayment(b.current);
         }},
        {"undo of an export",
         [](IndexWritersBinder& b) { b.document.undoPaymentsExports(b.exportOfOrder7()); }},
        {"the export put back after its undo",
         [](IndexWritersBinder& b) {
             b.document.undoPaymentsExports(b.exportOfOrder7());
             b.document.undoStack().undo();
         }},
        {"a date set and then announced, as the export's date check does",
         [](IndexWritersBinder& b) {
             const QDateTime before = b.currentToo->date();
             const QDateTime after(QDate(2025, 11, 20), QTime(8, 0));
             b.currentToo->setDate(after);
             b.data().indexPaymentWithOldValueAndNewValueForAttribute(b.currentToo, before, after,
                                                                      QStringLiteral("date"));
         }},
        {"an attribute set through the form's path",
         [](IndexWritersBinder& b) {
             // The form writes the value, the payment works out its status, and each attribute is
             // announced from the values before and after.
             const PaymentAttributeIndex& index = b.data().allIndexedPayments();
             QVariantList before;
             for (int i = 0; i < PaymentAttributeIndex::attributeCount; ++i)
                 before.append(index.valueOf(*b.current, i));
             b.current->setValueForKey(QStringLiteral("date"), QDateTime(QDate(2023, 2, 3), QTime(7, 0)));
             b.current->updateStatus();
             for (int i = 0; i < PaymentAttributeIndex::attributeCount; ++i)
                 b.current->indexWithOldValue(before.at(i), index.valueOf(*b.current, i),
                                              PaymentAttributeIndex::indexedAttributes().at(i));
         }},
        {"an exported payment refused by the bank",
         [](IndexWritersBinder& b) {
             const std::optional<int> before = b.alone->status();
             b.alone->setStatus(14);
             b.alone->indexWithOldValue(before ? QVariant(*before) : QVariant(), 14,
                                        QStringLiteral("status"));
         }},
        {"an archived payment deleted",
         [](IndexWritersBinder& b) { b.document.deletePayment(b.orderedToo); }},
        {"an order cancelled", [](IndexWritersBinder& b) { b.data().deleteOrderWithNumber(8); }},
        {"current payments debited from another account",
         [](IndexWritersBinder& b) {
             b.data().debitPaymentsWithAccount({b.current, b.currentToo}, QStringLiteral("Savings"));
         }},
        {"a debit account renamed",
         [](IndexWritersBinder& b) {
             b.data().reindexAllPaymentsWithOldMyAccountNameNewMyAccountName(QStringLiteral("Main"),
                                                                             QStringLiteral("Business"));
         }},
    };
    return writers;
}

// The first difference between the binder's derived indexes and those of a binder built afresh from its
// payments; a null text when there is none.
QString differenceFromAFreshBinder(ZVNData& data)
{
    const PaymentList& payments = data.allPayments();
    const QString difference = bindertest::differenceFromScan(data, payments);
    if (!difference.isNull())
        return difference;
    // Counted and numbered as a binder reading these payments would: the counts alike, and every order
    // number of a payment among its account's numbers (a number once used stays there).
    ZVNData fresh;
    for (const auto& p : payments) {
        fresh.addPaymentToYearsAndCurrenciesIndex(p);
        fresh.indexPaymentsByMyAccountNamesForOrderNumbers(p);
    }
    const auto counted = [](const QMap<QString, qint64>& counts) {
        QStringList shown;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            shown << QStringLiteral("%1: %2").arg(it.key()).arg(it.value());
        return shown.join(QStringLiteral(", "));
    };
    if (data.itemsForGraphs().paymentsYear != fresh.itemsForGraphs().paymentsYear)
        return QStringLiteral("counted per year %1 instead of %2")
            .arg(counted(data.itemsForGraphs().paymentsYear), counted(fresh.itemsForGraphs().paymentsYear));
    if (data.itemsForGraphs().currency != fresh.itemsForGraphs().currency)
        return QStringLiteral("counted per currency %1 instead of %2")
            .arg(counted(data.itemsForGraphs().currency), counted(fresh.itemsForGraphs().currency));
    const auto& numbers = data.allIndexedPaymentsByMyAccountNamesForOrderNumbers();
    const auto& expected = fresh.allIndexedPaymentsByMyAccountNamesForOrderNumbers();
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (!numbers.value(it.key()).contains(it.value()))
            return QStringLiteral("order numbers of %1 missing").arg(it.key());
    return QString();
}

} // namespace

class TestIndexWriters : public QObject
{
    Q_OBJECT
    IndexWritersPreferences preferences_;

private slots:
    void init() { AppPreferencesProvider::install(&preferences_); }
    void cleanup() { AppPreferencesProvider::install(nullptr); }

    void writersLeaveTheIndexesOfAFreshBinder_data()
    {
        QTest::addColumn<int>("writer");
        for (int i = 0; i < indexWriters().size(); ++i)
            QTest::newRow(indexWriters().at(i).first) << i;
    }
    void writersLeaveTheIndexesOfAFreshBinder()
    {
        QFETCH(int, writer);
        IndexWritersBinder binder;
        QVERIFY(binder.folder.isValid());
        QCOMPARE(differenceFromAFreshBinder(binder.data()), QString());
        indexWriters().at(writer).second(binder);
        const QString difference = differenceFromAFreshBinder(binder.data());
        QVERIFY2(difference.isNull(), qPrintable(difference));
    }
};

ZV_TEST_CLASS(TestIndexWriters)
#include "tst_IndexWriters.moc"
