// The binder document: a new QR payment with its automatic items saved, closed and read back; dragged
// payments imported from the reference file and hostile ones refused; undo and redo of adding, deleting
// and undoing an export; failed saves that keep everything; the wait panel around a save; the current
// document asked from a worker thread.
#include "BinderTestSupport.h"
#include "FreshPreferencesFake.h"
#include "QuietDocumentHostFake.h"
#include "TestMain.h"
#include "binder/DraggedPayments.h"
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentHost.h"
#include "binder/ui/ZVNBinderWindowHost.h"
#include "binder/ui/ZVNWindowWaitController.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentVP.h"
#include "platform/NotificationCenter.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QUndoStack>
#include <atomic>
#include <csignal>
#include <limits>
#include <sys/resource.h>

namespace {

// Preferences with the automatic date and debit chosen by the test.
class DocumentTestPreferences : public FreshPreferencesFake
{
public:
    // The choice picks which of the two numbers counts. As automaticDates shows, 0 is the month
    // end, 1 takes day, 2 takes days, and 3 leaves the typed date alone.
    bool automaticDate = false;
    qint64 choice = 0;
    qint64 day = 0;
    qint64 days = 0;
    bool automaticDebit = false;
    bool hasAutomaticDate() const override { return automaticDate; }
    qint64 automaticDateChoice() const override { return choice; }
    qint64 dayInMonth() const override { return day; }
    qint64 numberOfDaysAddedToDate() const override { return days; }
    bool doesAutomaticallyDebitPayment() const override { return automaticDebit; }
};

// Records what a document shows the user.
class RecordingHost : public QuietDocumentHostFake
{
public:
    // Only titles are kept, so a test compares the headline of an alert and not its explanation.
    QStringList alerts;
    int panels = 0;
    // A balance, not a total: one up when a save starts, one down when it ends, so 0 after a save
    // means that both calls came. init() does not reset it, so an unbalanced save would also show
    // in the tests that follow.
    int savingCount = 0;
    void startWaitPanelWithMessage(const QString&) override { ++panels; }
    void incrementDocumentsAreSavingCount() override { ++savingCount; }
    void decrementDocumentsAreSavingCount() override { --savingCount; }
    void showAlert(const QString& title, const QString&) override { alerts.append(title); }
};

// Writes to files of this process fail beyond the size, as on a full disk.
class DocumentFileSizeLimit
{
public:
    // The limit belongs to the process, not to a thread or a file, so it also reaches writes on
    // pool threads and everything else written while the object lives. Keep its scope as short as
    // the failing save needs.
    explicit DocumentFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        // Writing past the limit raises SIGXFSZ, whose default action ends the process. Once it is
        // ignored, the write fails with an error instead, which is what the save has to deal with.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = previous_;
        // Only the soft limit is lowered. The hard limit stays as it was, because an ordinary user
        // may raise the soft limit again up to the hard one but could not raise a lowered hard
        // one.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // The limit goes back before the signal handler. In the other order there would be a moment in
    // which the small limit holds while the signal could already end the process.
    ~DocumentFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    // Both are what the constructor found and the destructor puts back.
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

// The IBAN is stored without spaces. The clipboard test looks the same account up by its printed
// form in groups of four, so the two spellings must stay the same number.
std::shared_ptr<MyAccount> docTestBankAccount(const QString& name)
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyIBAN(QStringLiteral("CH9300762011623852957"));
    account->setMyAccount(QStringLiteral("CH9300762011623852957"));
    account->setMyClearing(QStringLiteral("762"));
    return account;
}

// Makes a slip that belongs to no order: order number 0 is what currentPaymentsArray() counts as
// current in these tests. Tests that need an exported payment set the order number and status
// afterwards.
std::shared_ptr<Payment> docTestRedSlip(qint64 serial, const QString& beneficiary)
{
    auto payment = Entry::create<PaymentVP>();
    payment->setSerial(serial);
    payment->setBeneficiary(beneficiary);
    // The amount follows from the serial and is above zero for the positive serials used here:
    // serial 1 gives 2, 999 gives 1000, and 1000 starts again at 1.
    payment->setAmount(Decimal(serial % 1000 + 1));
    payment->setOrderNumber(0);
    return payment;
}

// A file that cannot be opened reads as empty bytes, the same as an empty file. Where that
// difference matters, the caller has to check for emptiness or compare with known content.
QByteArray docTestRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write counts as a failure. The local QFile closes on return, so the content can be read
// by path as soon as the caller goes on.
bool docTestWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Keeps the order of the list, so a comparison also checks the position of a payment and not just
// its presence.
QList<qint64> docTestSerials(const PaymentList& payments)
{
    QList<qint64> serials;
    for (const auto& payment : payments)
        serials.append(payment->serial());
    return serials;
}

// Counts the posts that arrive while the work runs; whatever is posted after it returns is not in
// the result. The objects are kept as bare pointers and are meant for comparing, not for use.
int docTestCountPosts(const QString& name, const std::function<void()>& work,
                      QList<const void*>* objects = nullptr)
{
    // The observer is tied to this local object because its lambda refers to locals of this
    // function. Neither may outlive the call.
    QObject context;
    int count = 0;
    NotificationCenter::defaultCenter().addObserver(name, nullptr, &context, [&](const Notification& n) {
        ++count;
        if (objects)
            objects->append(n.object);
    });
    work();
    return count;
}

QString docTestReferenceDragged()
{
    return QStringLiteral(ZV_TEST_DATA_DIR "/archives/dragged-payments.ZVDrag");
}

} // namespace

class TestZVNDocument : public QObject
{
    Q_OBJECT

    DocumentTestPreferences prefs_;
    // The host, the preferences and the folder are shared by the tests of this class. init()
    // resets the first two as far as needed, but files stay in the folder until the end, so a test
    // should use file names of its own or overwrite them first.
    RecordingHost host_;
    QTemporaryDir dir_;

private slots:
    // Qt Test calls this before each test function and again before each data row, so a row does
    // not inherit the preferences or alerts of the one before it.
    void init()
    {
        prefs_ = DocumentTestPreferences();
        host_.alerts.clear();
        host_.panels = 0;
        AppPreferencesProvider::install(&prefs_);
        ZVNDocumentHost::install(&host_);
    }
    // Runs after a failed test as well. It also takes out a host that a test installed from its
    // own stack, so the next test starts from the members again.
    void cleanup()
    {
        AppPreferencesProvider::install(nullptr);
        ZVNDocumentHost::install(nullptr);
    }

    // Walks the whole path of a payment: parse the QR text, fill in date and debit account, save,
    // close, then read the file with a second document and compare with the payment still held
    // here.
    void qrPaymentKeepsItsFieldsThroughSaveCloseAndReopen()
    {
        ZV_REQUIRE_SHARED(samples, "data/samples/qrbill/sprain_qrcodes");
        const QString text = QString::fromUtf8(docTestRead(samples + QStringLiteral("/qr-full-set.txt")));
        // A sample that could not be read comes back as empty text, so the test stops here instead
        // of failing later in the parser.
        QVERIFY(!text.isEmpty());
        // Choice 2 adds days to the current date: with 5, a payment added on 10 June is dated 15
        // June.
        prefs_.automaticDate = true;
        prefs_.choice = 2;
        prefs_.days = 5;
        prefs_.automaticDebit = true;

        const QString path = dir_.filePath(QStringLiteral("Household.ZVda"));
        auto document = std::make_unique<ZVNDocument>();
        document->zvnData().addAMyAccount(docTestBankAccount(QStringLiteral("Main")));
        // The automatic debit uses the account debited last. It is named here and also exists in
        // the binder, which the debit needs; the eBill test shows what happens when it does not.
        document->setLastDebitedMyAccount(QStringLiteral("Main"));
        document->setFileURL(path);
        document->makeWindowControllers();

        auto qr = PaymentQR::initWithQrImage(QImage(), text);
        QVERIFY(qr->parse());
        const QDateTime before = QDateTime::currentDateTime();
        document->addPaymentWithAutomaticItems(qr);
        QCOMPARE(document->allPayments().size(), 1);
        QCOMPARE(qr->date().date(), before.date().addDays(5));
        QCOMPARE(qr->myAccountName(), QStringLiteral("Main"));
        // The debit copies more than the name: the IBAN of the account ends up in the payment too.
        QCOMPARE(qr->myIBAN(), QStringLiteral("CH9300762011623852957"));

        QVERIFY(document->saveWithWaitPanel());
        // One panel for the save, and the count of running saves back at 0 once the call has
        // returned.
        QCOMPARE(host_.panels, 1);
        QCOMPARE(host_.savingCount, 0);
        QVERIFY(document->close());
        QVERIFY(document->isClosed());

        // A new document knows only what the file holds, so a field that was kept in memory but
        // not written shows up as a difference.
        ZVNDocument reopened;
        QString error;
        QVERIFY2(reopened.readFromURL(path, &error), qPrintable(error));
        // The binder takes its name from the file name without the extension.
        QCOMPARE(reopened.currentBinderName(), QStringLiteral("Household"));
        QCOMPARE(reopened.allPayments().size(), 1);
        // The cast checks that the class of the payment came back from the archive, not only its
        // values.
        const auto read = std::dynamic_pointer_cast<PaymentQR>(reopened.allPayments().first());
        QVERIFY(read);
        QCOMPARE(read->serial(), qr->serial());
        // Compares the archived values in one go. The single fields after it make it easier to see
        // which one differs.
        QCOMPARE(read->archiveValues(), qr->archiveValues());
        QCOMPARE(read->date(), qr->date());
        QCOMPARE(read->amount(), qr->amount());
        QCOMPARE(read->benAccount(), qr->benAccount());
        QCOMPARE(read->benReference(), qr->benReference());
        QCOMPARE(read->myAccountName(), QStringLiteral("Main"));
        QCOMPARE(reopened.lastDebitedMyAccount(), QStringLiteral("Main"));
        QCOMPARE(reopened.currentPaymentsArray().size(), 1);
    }

    // Each row gives the preferences, the day on which the payment is added and the date that must
    // come out. An invalid expected date means that no date is set.
    void automaticDates_data()
    {
        QTest::addColumn<qint64>("choice");
        QTest::addColumn<qint64>("day");
        QTest::addColumn<qint64>("days");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("expected");
        const QDate june10(2026, 6, 10);
        QTest::newRow("month end") << 0LL << 0LL << 0LL << june10 << QDate(2026, 6, 30);
        QTest::newRow("month end on the last day stays")
            << 0LL << 0LL << 0LL << QDate(2026, 2, 28) << QDate(2026, 2, 28);
        // A day the month does not have becomes its last day: 31 in June gives 30 June.
        QTest::newRow("day 31 in a 30-day month") << 1LL << 31LL << 0LL << june10 << QDate(2026, 6, 30);
        // The 5th is already over on 10 June, so the date moves on to 5 July instead of lying in
        // the past.
        QTest::newRow("day already past moves a month") << 1LL << 5LL << 0LL << june10 << QDate(2026, 7, 5);
        QTest::newRow("today stays") << 1LL << 10LL << 0LL << june10 << june10;
        // On 31 January itself day 31 is not over yet. The date stays and does not move on to
        // February, which has no such day.
        QTest::newRow("day 31 past in January")
            << 1LL << 31LL << 0LL << QDate(2026, 1, 31) << QDate(2026, 1, 31);
        // 25 days from 20 December: 11 lead to 31 December, and the other 14 give 14 January of
        // the next year.
        QTest::newRow("plus days over the year")
            << 2LL << 0LL << 25LL << QDate(2026, 12, 20) << QDate(2027, 1, 14);
        // Three days back from 10 June is 7 June, which is past, so the same day of the next month
        // is taken: 7 July.
        QTest::newRow("minus days moves a month") << 2LL << 0LL << -3LL << june10 << QDate(2026, 7, 7);
        QTest::newRow("unknown choice") << 9LL << 0LL << 0LL << june10 << QDate();
        // Counts from a damaged preferences file: no date, never an overflow or a date a billion years on.
        QTest::newRow("day beyond 64 bits")
            << 1LL << std::numeric_limits<qint64>::max() << 0LL << june10 << QDate(2026, 6, 30);
        // A day below 1 counts as the 1st. That is over on 10 June, so the result is 1 July, while
        // the huge day in the row before is cut to the last day of June.
        QTest::newRow("negative day")
            << 1LL << std::numeric_limits<qint64>::min() << 0LL << june10 << QDate(2026, 7, 1);
        // Ten billion days would give a year in the tens of millions. The result is no date at all
        // rather than one cut to some limit.
        QTest::newRow("days in the billions") << 2LL << 0LL << 10'000'000'000LL << june10 << QDate();
        QTest::newRow("days at the 64-bit limit")
            << 2LL << 0LL << std::numeric_limits<qint64>::max() << june10 << QDate();
        QTest::newRow("days at the negative limit")
            << 2LL << 0LL << std::numeric_limits<qint64>::min() << june10 << QDate();
    }
    void automaticDates()
    {
        QFETCH(qint64, choice);
        QFETCH(qint64, day);
        QFETCH(qint64, days);
        QFETCH(QDate, today);
        QFETCH(QDate, expected);
        const QDateTime now(today, QTime(14, 30));
        // The function is static and gets the present moment as an argument, so the rows depend
        // neither on the clock nor on the installed preferences.
        const QDateTime date = ZVNDocument::automaticDateForChoice(choice, day, days, now, QDateTime());
        QCOMPARE(date.date(), expected);
        if (expected.isValid())
            QCOMPARE(date.time(), QTime(14, 30));
        // Choice 3 hands back the typed date with its own time, 9:00, although the present moment
        // says 14:30. The date lies in the past and is still not moved.
        const QDateTime typed(QDate(2025, 3, 3), QTime(9, 0));
        QCOMPARE(ZVNDocument::automaticDateForChoice(3, 0, 0, now, typed), typed);
    }

    // Two rules in one payment. The eBill transaction ID keeps the due date in place although the
    // automatic date is on, and a last debited account that the binder does not have empties the
    // debit account instead of leaving the old name.
    void eBillKeepsItsDateAndMissingAccountClearsTheDebit()
    {
        prefs_.automaticDate = true;
        prefs_.choice = 0;
        prefs_.automaticDebit = true;
        ZVNDocument document;
        // No account is added to this binder, so this name leads nowhere.
        document.setLastDebitedMyAccount(QStringLiteral("Gone"));
        auto bill = docTestRedSlip(1, QStringLiteral("Power"));
        bill->setEBillTransactionID(QStringLiteral("EB-1"));
        const QDateTime due(QDate(2024, 1, 15), QTime(0, 0));
        bill->setDate(due);
        bill->setMyAccountName(QStringLiteral("Old"));
        document.addPaymentWithAutomaticItems(bill);
        QCOMPARE(bill->date(), due);
        QVERIFY(bill->myAccountName().isEmpty());
    }

    // A batch debit treats the payments one by one: those the postal account can pay get its name,
    // the others stay without an account. The user still hears of refusals only once.
    void debitRefusesWhatTheAccountCannotPay()
    {
        ZVNDocument document;
        auto postal = MyAccount::create();
        postal->setMyAccountName(QStringLiteral("Post"));
        postal->setMyAccount(QStringLiteral("80-2-2"));
        postal->setMyClearing(QStringLiteral("9000"));
        document.zvnData().addAMyAccount(postal);
        const PaymentList payments = {docTestRedSlip(1, QStringLiteral("A")),
                                      docTestRedSlip(2, QStringLiteral("B")),
                                      docTestRedSlip(3, QStringLiteral("C"))};
        for (const auto& p : payments)
            document.addPayment(p);
        QVERIFY(!document.isMyAccountABankAccount(QStringLiteral("Post")));
        // An unknown name answers false just like a postal account, so false does not prove that
        // the account exists.
        QVERIFY(!document.isMyAccountABankAccount(QStringLiteral("Nobody")));
        // The payments are asked beforehand and the expectations follow their answers, so the test
        // stays valid whichever of the three slips a postal account can pay.
        QList<bool> can;
        for (const auto& p : payments)
            can.append(p->canBeDebitedByPostAccount());
        // Three refused payments would still give one notification and one alert; with none
        // refused there is neither.
        const int posted = docTestCountPosts(QStringLiteral("ZVNPaymentIsNotDebitedNotification"), [&] {
            document.debitPaymentsWithAccount(payments, QStringLiteral("Post"));
        });
        for (qsizetype i = 0; i < payments.size(); ++i)
            QCOMPARE(payments.at(i)->myAccountName(), can.at(i) ? QStringLiteral("Post") : QString());
        const bool anyRefused = can.contains(false);
        QCOMPARE(posted, anyRefused ? 1 : 0);
        QCOMPARE(host_.alerts.size(), anyRefused ? 1 : 0);
        // The account is remembered as the last debited one even if some payments refused it.
        QCOMPARE(document.lastDebitedMyAccount(), QStringLiteral("Post"));

        // The debit is a single step on top of the three additions: one undo clears the account
        // from the payments and leaves them in the binder.
        document.undoStack().undo();
        for (const auto& p : payments)
            QVERIFY(p->myAccountName().isEmpty());

        // An empty selection records the account and shows nothing.
        host_.alerts.clear();
        // No account called Other exists here. The name is remembered without a check, and since
        // there is no payment to refuse it, no alert comes.
        document.debitPaymentsWithAccount({}, QStringLiteral("Other"));
        QCOMPARE(document.lastDebitedMyAccount(), QStringLiteral("Other"));
        QVERIFY(host_.alerts.isEmpty());
    }

    // The reference file holds two payments. They join the one already in the binder as a single
    // step with a single notification.
    void draggedPaymentsFileImports()
    {
        ZVNDocument document;
        document.addPayment(docTestRedSlip(1, QStringLiteral("Existing")));
        QList<const void*> objects;
        std::optional<PaymentList> added;
        const int posted = docTestCountPosts(
            QStringLiteral("ZVNPaymentAddedNotification"),
            [&] { added = document.importDraggedPaymentsAtPath(docTestReferenceDragged()); }, &objects);
        QVERIFY(added);
        QCOMPARE(added->size(), 2);
        QCOMPARE(posted, 1);
        // The one post carries no object, as it stands for both payments. An observer must not
        // expect a payment in it here.
        QCOMPARE(objects, QList<const void*>{nullptr});
        QCOMPARE(document.allPayments().size(), 3);
        const auto gas = added->at(0);
        QVERIFY(std::dynamic_pointer_cast<PaymentBP>(gas));
        // The imported payment must not carry serial 3001.
        QVERIFY(gas->serial() != 3001);
        QCOMPARE(gas->beneficiary(), QStringLiteral("Gas"));
        QCOMPARE(gas->amount(), Decimal::fromString(QStringLiteral("84.35")));
        // QDateTime compares moments, so this UTC time matches in whatever time zone the test
        // runs.
        QCOMPARE(gas->date(), QDateTime(QDate(2024, 6, 28), QTime(10, 15), Qt::UTC));
        // A dropped payment is a new current payment: no order, no identifiers, no debit account.
        QCOMPARE(gas->orderNumber().value_or(0), 0);
        QVERIFY(gas->msgId().isEmpty());
        QVERIFY(gas->myAccountName().isEmpty());
        const auto rent = added->at(1);
        QCOMPARE(rent->currency(), QStringLiteral("EUR"));
        QCOMPARE(rent->memo(), QStringLiteral("Rent July"));
        // The existing payment and the two imported ones are all current, as none of them belongs
        // to an order.
        QCOMPARE(document.currentPaymentsArray().size(), 3);

        // One step to undo.
        document.undoStack().undo();
        QCOMPARE(document.allPayments().size(), 1);
        document.undoStack().redo();
        QCOMPARE(document.allPayments().size(), 3);

        // The same payments from the clipboard.
        QMimeData mime;
        // The clipboard carries the same bytes as the file, so one archive serves both ways in.
        mime.setData(DraggedPayments::clipboardType(), docTestRead(docTestReferenceDragged()));
        const auto pasted = document.importPaymentsFromMimeData(mime);
        QVERIFY(pasted);
        QCOMPARE(pasted->size(), 2);
        // 3 and 2 give 5: importing the same payments again adds them again, without a check for
        // duplicates.
        QCOMPARE(document.allPayments().size(), 5);
    }

    // Four paths, two outcomes that count: the reference file is imported and the PDF is queued.
    // The text file and the copy with a small-letter extension are passed over.
    void droppedFilesGoByTheirExactExtension()
    {
        ZVNDocument document;
        // This file is not created. The path alone is queued, so queueing does not need the PDF to
        // exist, and the capital extension is accepted.
        const QString pdf = dir_.filePath(QStringLiteral("bill.PDF"));
        const QString mixed = dir_.filePath(QStringLiteral("copy.zvdrag"));
        // The copy holds the same two payments as the reference. If its extension were accepted,
        // the binder would end with 4 payments instead of 2.
        QFile::copy(docTestReferenceDragged(), mixed);
        document.addDraggedPaymentsAtPaths(
            {docTestReferenceDragged(), pdf, dir_.filePath(QStringLiteral("notes.txt")), mixed});
        QCOMPARE(document.allPayments().size(), 2);
        QCOMPARE(document.pdfQueueToConvert(), QStringList{pdf});
        // A passed-over file answers an empty list, whereas a refused one answers no list at all.
        // Callers can tell "nothing to do" from "failed" by that.
        QCOMPARE(document.importDraggedPaymentsAtPath(mixed), std::optional<PaymentList>(PaymentList()));
    }

    // Each row is the content of a file that must be turned down as a whole. Several are
    // well-formed archives whose content is wrong, so it is the check of the classes that has to
    // stop them.
    void hostileDraggedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const auto archive = [](const ArchiveValue& root) {
            return KeyedArchiver::archivedDataWithRootObject(root);
        };
        const QByteArray reference = docTestRead(docTestReferenceDragged());
        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("not an archive") << QByteArray("SPC\n0200\n1\nCH44 3199 9123 0008 8901 2\n");
        // Half of the valid reference: the start looks right and the rest is missing.
        QTest::newRow("truncated") << reference.left(reference.size() / 2);
        QTest::newRow("root is a text") << archive(ArchiveValue(QStringLiteral("payments")));
        auto dictionary = ArchiveDictionary::make();
        dictionary->insert(ArchiveValue(QStringLiteral("a")),
                           ArchiveValue(docTestRedSlip(1, QStringLiteral("A"))));
        QTest::newRow("root is a dictionary") << archive(ArchiveValue(dictionary));
        // The first entry is a good payment. It must not be imported on its own: one wrong entry
        // refuses the list.
        QTest::newRow("a text among the payments") << archive(ArchiveValue(ArchiveArray::make(
            {ArchiveValue(docTestRedSlip(1, QStringLiteral("A"))), ArchiveValue(QStringLiteral("junk"))})));
        // An own account is a class the binder itself archives, but it is not a payment, so it has
        // no place in a dragged list.
        QTest::newRow("an own account among the payments") << archive(
            ArchiveValue(ArchiveArray::make({ArchiveValue(docTestBankAccount(QStringLiteral("M")))})));
        QTest::newRow("a whole binder")
            << archive(ArchiveValue(ArchiveArray::make({ArchiveValue(std::make_shared<ZVNData>())})));
        // The archive names a class that belongs to no kind of binder object, so this row is about
        // the class name rather than about a known object in the wrong place.
        QTest::newRow("class outside every list")
            << bindertest::archiveOf(QStringLiteral("NSURL"), [](KeyedArchiver& coder) {
                   coder.encodeStringForKey(QStringLiteral("file:///etc/passwd"), "NS.relative");
               });
        // The innermost list holds a valid payment and would pass by itself. The loop wraps it 40
        // times, which makes 41 lists one inside the other; only the depth is wrong.
        ArchiveValue deep(ArchiveArray::make({ArchiveValue(docTestRedSlip(1, QStringLiteral("A")))}));
        for (int level = 0; level < 40; ++level)
            deep = ArchiveValue(ArchiveArray::make({deep}));
        QTest::newRow("nested forty deep") << archive(deep);
    }
    void hostileDraggedFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        const QString path = dir_.filePath(QStringLiteral("hostile.ZVDrag"));
        QVERIFY(docTestWrite(path, bytes));
        ZVNDocument document;
        document.addPayment(docTestRedSlip(1, QStringLiteral("Existing")));
        // Adding the existing payment already left its step on the stack. The count must stay the
        // same, so a refused import may not leave an empty step that the user would have to undo.
        const int steps = document.undoStack().count();
        QString error;
        int posted = 0;
        std::optional<PaymentList> result;
        posted = docTestCountPosts(QStringLiteral("ZVNPaymentAddedNotification"),
                                   [&] { result = document.importDraggedPaymentsAtPath(path, &error); });
        QVERIFY(!result);
        QVERIFY(!error.isEmpty());
        QCOMPARE(posted, 0);
        // One refusal, one alert, and the reason also goes back to the caller in the error text.
        QCOMPARE(host_.alerts.size(), 1);
        QCOMPARE(document.allPayments().size(), 1);
        QCOMPARE(document.undoStack().count(), steps);
        // The refused file is left exactly as it was found.
        QCOMPARE(docTestRead(path), bytes);

        QMimeData mime;
        // The same bytes from a drop or the clipboard do not pass through a file, so that way in
        // has to refuse them as well.
        mime.setData(DraggedPayments::clipboardType(), bytes);
        QVERIFY(!document.importPaymentsFromMimeData(mime));
        QCOMPARE(document.allPayments().size(), 1);
    }

    void oversizedDraggedFileIsRefused()
    {
        // Sparse: it takes no room on the disk, and is refused before anything of it is decoded.
        const QString path = dir_.filePath(QStringLiteral("huge.ZVDrag"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte more than the limit allows, the smallest size that must be refused.
        QVERIFY(file.resize(DraggedPayments::draggedPaymentsLimits().maxBytes + 1));
        // Closed before the import, so the document meets a finished file of the full size.
        file.close();
        ZVNDocument document;
        QString error;
        QVERIFY(!document.importDraggedPaymentsAtPath(path, &error));
        QVERIFY2(!error.isEmpty(), qPrintable(error));
        QVERIFY(document.allPayments().isEmpty());
    }

    void clipboardCarriesPaymentsAndOwnAccounts()
    {
        ZVNDocument document;
        auto account = docTestBankAccount(QStringLiteral("Main"));
        // Here the account goes into the list directly, and the list is then indexed by a separate
        // call, where other tests use addAMyAccount().
        document.zvnData().allMyAccounts().append(account);
        document.zvnData().indexMyAccounts(document.zvnData().allMyAccounts());
        // The IBAN is given with spaces and the account stores it without, so the lookup has to
        // ignore them.
        document.copyMyAccountToClipboard(QStringLiteral("CH93 0076 2011 6238 5295 7"));
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime);
        // The copy carries two forms: readable text for other programs and the account's own type
        // for a binder. The name of that type is matched letter for letter, so its spelling must
        // stay.
        QCOMPARE(mime->text(), account->exportDescription());
        QVERIFY(!mime->data(QStringLiteral("ZVNPastboardTypeMyAccount")).isEmpty());

        // The clipboard takes ownership of the object it is given, so it is made on the heap and
        // not deleted here.
        auto* payments = new QMimeData;
        payments->setData(DraggedPayments::clipboardType(), docTestRead(docTestReferenceDragged()));
        QGuiApplication::clipboard()->setMimeData(payments);
        const auto pasted = document.importPaymentsFromClipboard();
        QVERIFY(pasted);
        QCOMPARE(pasted->size(), 2);
    }

    // Follows the list and the lookup by serial together through the steps. Both must change on
    // undo and redo, or a payment could be found that is no longer in the list.
    void undoAndRedoOfAddAndDelete()
    {
        ZVNDocument document;
        const auto a = docTestRedSlip(1, QStringLiteral("A"));
        const auto b = docTestRedSlip(2, QStringLiteral("B"));
        const auto c = docTestRedSlip(3, QStringLiteral("C"));
        document.addPayment(a);
        document.addPayment(b);
        document.addPayment(c);
        QCOMPARE(docTestSerials(document.allPayments()), (QList<qint64>{1, 2, 3}));
        document.undoStack().undo();
        QCOMPARE(docTestSerials(document.allPayments()), (QList<qint64>{1, 2}));
        QVERIFY(!document.zvnData().paymentWithSerial(3));
        document.undoStack().redo();
        QCOMPARE(docTestSerials(document.allPayments()), (QList<qint64>{1, 2, 3}));
        // Compares the pointers: redo puts back the same payment object and not a copy, so
        // references held elsewhere stay good.
        QCOMPARE(document.zvnData().paymentWithSerial(3), c);

        int changes = 0;
        // Connected after the additions, so it counts just the deletion, its undo and its redo: 3
        // in the end.
        connect(&document, &ZVNDocument::changed, this, [&changes] { ++changes; });
        document.deletePayment(b);
        QCOMPARE(docTestSerials(document.allPayments()), (QList<qint64>{1, 3}));
        QVERIFY(!document.zvnData().paymentWithSerial(2));
        document.undoStack().undo();
        // The deleted payment returns to its old place between 1 and 3 and is not appended at the
        // end.
        QCOMPARE(docTestSerials(document.allPayments()), (QList<qint64>{1, 2, 3}));
        QCOMPARE(document.zvnData().paymentWithSerial(2), b);
        QCOMPARE(document.currentPaymentsArray().size(), 3);
        document.undoStack().redo();
        QCOMPARE(docTestSerials(document.allPayments()), (QList<qint64>{1, 3}));
        QCOMPARE(changes, 3);

        const auto d = docTestRedSlip(4, QStringLiteral("D"));
        // Replacing takes one payment out and puts another in, yet posts once and is one step: a
        // single undo turns {1, 4} back into {1, 3}.
        const int posted = docTestCountPosts(QStringLiteral("ZVNPaymentAddedNotification"),
                                             [&] { document.replacePaymentWithPayment(c, d); });
        QCOMPARE(posted, 1);
        QCOMPARE(docTestSerials(document.allPayments()), (QList<qint64>{1, 4}));
        document.undoStack().undo();
        QCOMPARE(docTestSerials(document.allPayments()), (QList<qint64>{1, 3}));
    }

    // Undoing an export takes the payments out of their order and removes the file written for it.
    // The step must be reversible in full: undo brings back order, dates, statuses and the file,
    // and redo removes them again.
    void undoAndRedoOfAnExportUndone()
    {
        ZVNDocument document;
        const QDateTime ordered(QDate(2024, 6, 1), QTime(9, 0));
        PaymentList exported;
        // Two payments share order 7. The third payment belongs to order 8 and must come through
        // untouched.
        for (qint64 serial : {11, 12}) {
            auto payment = docTestRedSlip(serial, QStringLiteral("Order"));
            payment->setOrderNumber(7);
            payment->setOrderDate(ordered);
            payment->setStatus(4);
            exported.append(payment);
            document.addPayment(payment);
        }
        const auto other = docTestRedSlip(13, QStringLiteral("Other"));
        other->setOrderNumber(8);
        other->setStatus(4);
        document.addPayment(other);
        QDir folder(dir_.filePath(QStringLiteral("export")));
        QVERIFY(folder.mkpath(QStringLiteral(".")));
        QVERIFY(docTestWrite(folder.filePath(QStringLiteral("order7.xml")), "<Document/>"));
        // Lies beside the export folder and not in it, exactly where the second file name of the
        // record points.
        QVERIFY(docTestWrite(dir_.filePath(QStringLiteral("outside.xml")), "keep"));
        QCOMPARE(document.zvnData().paymentsInOrder(7)->size(), 2);
        // The statuses as the payments work them out from their order.
        const QList<std::optional<int>> statusesBefore = {exported.at(0)->status(), exported.at(1)->status()};

        ZVNDocument::ExportUndoRecords records;
        // A record is filed under its folder and holds the names of the files to remove and, for
        // each payment, the status it is to get. The name that leads out of the folder must not be
        // followed, so outside.xml has to survive.
        records[folder.path()] = {{QStringLiteral("order7.xml"), QStringLiteral("../outside.xml")},
                                  {{exported.at(0), 1}, {exported.at(1), 2}}};
        int undone = 0;
        undone = docTestCountPosts(QStringLiteral("ZVNDtaEzagOrderWasUndoneNotification"),
                                   [&] { document.undoPaymentsExports(records); });
        // One notification for the order, not one for each of its two payments.
        QCOMPARE(undone, 1);
        // Used after the first run and again after the redo, as both must end in the same state. A
        // failing check inside returns from the lambda only; the failure is recorded and the test
        // goes on.
        const auto checkUndone = [&] {
            QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("order7.xml"))));
            QVERIFY(QFile::exists(dir_.filePath(QStringLiteral("outside.xml"))));
            QCOMPARE(exported.at(0)->status(), std::optional<int>(1));
            QCOMPARE(exported.at(1)->status(), std::optional<int>(2));
            for (const auto& p : exported) {
                // The number is set to 0 rather than left out, and the order date becomes invalid.
                QCOMPARE(p->orderNumber(), std::optional<qint64>(0));
                QVERIFY(!p->orderDate().isValid());
            }
            // An order without payments answers null and not an empty list, so callers must check
            // before they use the result.
            QVERIFY(!document.zvnData().paymentsInOrder(7));
            QCOMPARE(document.zvnData().paymentsInOrder(8)->size(), 1);
            // The two freed payments are current again; the one in order 8 is not counted.
            QCOMPARE(document.currentPaymentsArray().size(), 2);
        };
        checkUndone();

        document.undoStack().undo();
        // The file was removed from the disk, so its content has to come back from what the undo
        // step kept.
        QCOMPARE(docTestRead(folder.filePath(QStringLiteral("order7.xml"))), QByteArray("<Document/>"));
        for (qsizetype i = 0; i < exported.size(); ++i)
            QCOMPARE(exported.at(i)->status(), statusesBefore.at(i));
        for (const auto& p : exported) {
            QCOMPARE(p->orderNumber(), std::optional<qint64>(7));
            QCOMPARE(p->orderDate(), ordered);
        }
        QCOMPARE(document.zvnData().paymentsInOrder(7)->size(), 2);
        // Back in order 7 the two payments are no longer current, and the third is still in order
        // 8.
        QCOMPARE(document.currentPaymentsArray().size(), 0);

        document.undoStack().redo();
        checkUndone();
        // The payments have the numbers 0, 8 and 0. Each number is listed once, which gives {0,
        // 8}.
        QCOMPARE(ZVNDocument::orderNumbersForPayments({exported.at(0), other, exported.at(1)}),
                 (QList<qint64>{0, 8}));
    }

    // Three ways in which the write cannot succeed. The same outcome is expected of them, except
    // that a removed folder leaves no old file to compare.
    void failedSaveKeepsEverything_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("read-only folder") << QStringLiteral("read-only");
        QTest::newRow("disk full") << QStringLiteral("full");
        QTest::newRow("folder gone") << QStringLiteral("gone");
    }
    void failedSaveKeepsEverything()
    {
        QFETCH(QString, how);
        // A folder of its own, since the rows change its permissions or remove it, which would
        // disturb tests that use the shared one.
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("package"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Household.ZVda");
        auto document = std::make_unique<ZVNDocument>();
        document->setFileURL(path);
        document->makeWindowControllers();
        document->addPayment(docTestRedSlip(1, QStringLiteral("Saved")));
        QVERIFY(document->saveDocument());
        // The file after the good save. A failed save has to leave these bytes and not a
        // half-written binder.
        const QByteArray saved = docTestRead(path);
        document->addPayment(docTestRedSlip(2, QStringLiteral("Unsaved")));

        std::unique_ptr<DocumentFileSizeLimit> limit;
        if (how == QLatin1String("read-only")) {
            // Without the write permission no new file can be made in the folder; the execute
            // permission stays, so files in it can still be reached.
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
            // Permissions do not stop the root user. If the probe can be written, the row would
            // prove nothing, so it cleans up, makes the folder writable again and skips.
            QFile probe(folder + QStringLiteral("/probe"));
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("This user writes into read-only folders (root): the disk-full row covers the write "
                      "failure.");
            }
        } else if (how == QLatin1String("full")) {
            // Half the size of the first save, while the binder now has one payment more, so the
            // write runs into the limit partway.
            limit = std::make_unique<DocumentFileSizeLimit>(rlim_t(saved.size() / 2));
        } else {
            QVERIFY(QDir(folder).removeRecursively());
        }

        QString error;
        QVERIFY(!document->saveWithWaitPanel(&error));
        QVERIFY(!error.isEmpty());
        // The alert is compared by its localized text, so the test holds in whichever language it
        // runs.
        QCOMPARE(host_.alerts, QStringList{localizedAlertString(QStringLiteral("binderNotSavedA"))});
        QCOMPARE(host_.savingCount, 0);
        // After a failed save the flag is set; after a good close it is not, as the test of the
        // shared stores shows.
        QVERIFY(document->didCancelNewDocument());
        QCOMPARE(document->allPayments().size(), 2);
        // With the folder gone there is no file, so the old bytes can be checked in the other two
        // rows only.
        if (how != QLatin1String("gone"))
            QCOMPARE(docTestRead(path), saved);
        // Closing tries again, fails again and keeps the document open.
        QVERIFY(!document->close());
        QVERIFY(!document->isClosed());
        QCOMPARE(document->allPayments().size(), 2);

        // Takes back the obstacle of whichever row ran. The steps that a row does not need change
        // nothing: an existing folder stays as it is, and an empty pointer resets to itself.
        limit.reset();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The same document that failed twice now saves as it closes, and the file ends up with
        // the unsaved payment too.
        QVERIFY(document->close());
        ZVNDocument reopened;
        QVERIFY(reopened.readFromURL(path));
        QCOMPARE(docTestSerials(reopened.allPayments()), (QList<qint64>{1, 2}));
    }

    // A save whose file is finished on another thread (a backup's, a move's) holds the binder as it was
    // when it was asked: what changes meanwhile stays in memory for the next save. The next save waits for
    // it, so the file ends with the newest state. The write's end is told on the writing thread, then
    // saved() follows on this one; while it runs the save is counted as running.
    void saveFinishedElsewhereHoldsTheBinderAsAsked()
    {
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("Household.ZVda"));
        auto document = std::make_unique<ZVNDocument>();
        document->setFileURL(path);
        for (qint64 serial = 1; serial <= 2000; ++serial)
            document->zvnData().addPayment(docTestRedSlip(serial, QStringLiteral("Asked")));
        // Taken before the save is asked for. The finished file must equal these bytes, although a
        // payment is changed while the write may still be running.
        const QByteArray asked = document->zvnData().archivedData();
        QSignalSpy saved(document.get(), &ZVNDocument::saved);
        // Atomic because the callback sets them on the writing thread while this one reads them.
        std::atomic<QThread*> toldOn = nullptr;
        std::atomic<bool> written = false;
        QVERIFY(document->saveDocumentFinishingElsewhere([&](bool ok, const QString&) {
            written = ok;
            toldOn = QThread::currentThread();
        }));
        // The call has returned but the save still counts as running; the count falls again when
        // its end is handled on this thread.
        QCOMPARE(host_.savingCount, 1);
        const std::shared_ptr<Payment> first = document->allPayments().first();
        first->setBeneficiary(QStringLiteral("Changed meanwhile"));
        // The wait runs the event loop, which the signal needs to arrive on this thread.
        QVERIFY(saved.wait(30000));
        // Taking the entry out empties the spy, so the 2 counted further down are the two later
        // saves alone.
        QCOMPARE(saved.takeFirst().at(0).toBool(), true);
        QVERIFY(written);
        QVERIFY(toldOn.load() && toldOn.load() != QThread::currentThread());
        QCOMPARE(host_.savingCount, 0);
        QVERIFY(docTestRead(path) == asked);

        // The callback may be left out; the signal is sent all the same.
        QVERIFY(document->saveDocumentFinishingElsewhere({}));
        first->setBeneficiary(QStringLiteral("Changed again"));
        // Asked for while the save before it may still be writing. When this call returns both
        // have been reported, without the event loop being run in between.
        QVERIFY(document->saveDocument());
        QCOMPARE(saved.size(), 2);
        QVERIFY(saved.at(0).at(0).toBool() && saved.at(1).at(0).toBool());
        // First the pool has to finish, then the event loop gets a moment, so late work would have
        // had its chance to spoil the file before it is read.
        QThreadPool::globalInstance()->waitForDone();
        QTest::qWait(50); // nothing queued may write over the newest save
        ZVNDocument reopened;
        QVERIFY(reopened.readFromURL(path));
        QCOMPARE(reopened.allPayments().first()->beneficiary(), QStringLiteral("Changed again"));
        QCOMPARE(host_.alerts, QStringList());
    }

    // A write that fails on its own thread (the disk full) is told there and here as every failed save:
    // the alert, saved(false), the file as it was, the document to be saved still; the next save writes.
    void saveFinishedElsewhereThatFailsKeepsEverything()
    {
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("Household.ZVda"));
        auto document = std::make_unique<ZVNDocument>();
        document->setFileURL(path);
        document->addPayment(docTestRedSlip(1, QStringLiteral("Saved")));
        QVERIFY(document->saveDocument());
        const QByteArray before = docTestRead(path);
        for (qint64 serial = 2; serial <= 500; ++serial)
            document->zvnData().addPayment(docTestRedSlip(serial, QStringLiteral("Unsaved")));
        QSignalSpy saved(document.get(), &ZVNDocument::saved);
        // Three states: -1 for not told yet, 0 for a failure and 1 for a success. A plain bool
        // could not show that the callback was missing.
        std::atomic<int> told = -1;
        {
            // Twice the size of a binder with one payment, far too little for 500. The wait for
            // the end of the write stands inside the block, as leaving it lifts the limit.
            const DocumentFileSizeLimit limit(rlim_t(before.size() * 2));
            // True means only that the write was started. Its failure comes later through the
            // callback and the signal.
            QVERIFY(document->saveDocumentFinishingElsewhere([&](bool ok, const QString&) { told = ok; }));
            QVERIFY(saved.wait(30000));
        }
        QCOMPARE(told.load(), 0);
        QCOMPARE(saved.first().at(0).toBool(), false);
        QVERIFY(!saved.first().at(1).toString().isEmpty());
        QCOMPARE(host_.alerts, QStringList{localizedAlertString(QStringLiteral("binderNotSavedA"))});
        QCOMPARE(host_.savingCount, 0);
        QVERIFY(docTestRead(path) == before);
        QCOMPARE(document->allPayments().size(), 500);
        // With the limit gone an ordinary save writes the payments that the failed one could not.
        QVERIFY(document->saveDocument());
        ZVNDocument reopened;
        QVERIFY(reopened.readFromURL(path));
        QCOMPARE(reopened.allPayments().size(), 500);
    }

    // Two reasons not to write on closing: the host skips saving, or the document itself is
    // marked. In both the close succeeds and the new payment does not reach the file.
    void closingWithoutSavingLeavesTheFile_data()
    {
        QTest::addColumn<bool>("skipSaving");
        QTest::addColumn<bool>("shouldNotSave");
        QTest::newRow("not saved on quitting") << true << false;
        QTest::newRow("file being moved") << false << true;
    }
    void closingWithoutSavingLeavesTheFile()
    {
        QFETCH(bool, skipSaving);
        QFETCH(bool, shouldNotSave);
        // Stands in for the shared host so that the test can decide about skipping and count what
        // closing asks for. It is declared before the document and so outlives it.
        struct SkippingHost : RecordingHost
        {
            bool skip = false;
            int remembered = 0;
            std::atomic<int> storesSaved = 0;
            void saveSharedStores() override { ++storesSaved; }
            bool shouldSkipSaving() const override { return skip; }
            void rememberSettingsForDocument(const ZVNDocument&) override { ++remembered; }
        } host;
        host.skip = skipSaving;
        ZVNDocumentHost::install(&host);
        const QString path = dir_.filePath(QStringLiteral("Closing.ZVda"));
        ZVNDocument document;
        document.setFileURL(path);
        document.makeWindowControllers();
        QVERIFY(document.saveDocument());
        const QByteArray before = docTestRead(path);
        document.addPayment(docTestRedSlip(5, QStringLiteral("X")));
        // Set after the first save, because the test needs a file on disk that could be
        // overwritten.
        document.setShouldNotSaveDocument(shouldNotSave);
        if (shouldNotSave) {
            // The wait panel still comes and goes; the file is left alone.
            QVERIFY(document.saveWithWaitPanel());
            QCOMPARE(host.panels, 1);
            QCOMPARE(docTestRead(path), before);
        }
        QVERIFY(document.close());
        // The settings of the document are remembered in both rows, even though its payments are
        // not saved.
        QCOMPARE(host.remembered, 1);
        // Only a binder whose file is being moved still has the shared stores saved.
        QCOMPARE(host.storesSaved.load(), shouldNotSave ? 1 : 0);
        QCOMPARE(docTestRead(path), before);
    }

    // The two ways of closing must end alike: the document closed, the binder on disk and the
    // shared stores saved once.
    void closingSavesTheBinderAndTheSharedStores_data()
    {
        QTest::addColumn<bool>("inThread");
        QTest::newRow("close") << false;
        QTest::newRow("switching binders") << true;
    }
    void closingSavesTheBinderAndTheSharedStores()
    {
        QFETCH(bool, inThread);
        // The stores are the main thread's: they are saved there, also on a switch.
        struct StoresHost : RecordingHost
        {
            // Atomic so that the counts hold on whichever thread the host is called.
            std::atomic<int> storesSaved = 0;
            std::atomic<bool> savedOffTheMainThread = false;
            void saveSharedStores() override
            {
                if (QThread::currentThread() != qApp->thread())
                    savedOffTheMainThread = true;
                ++storesSaved;
            }
        } host;
        ZVNDocumentHost::install(&host);
        const QString path = dir_.filePath(QStringLiteral("Stores.ZVda"));
        ZVNDocument document;
        document.setFileURL(path);
        document.makeWindowControllers();
        document.addPayment(docTestRedSlip(9, QStringLiteral("Y")));
        QVERIFY(inThread ? document.closeInThread() : document.close());
        QVERIFY(document.isClosed());
        QVERIFY(!document.didCancelNewDocument());
        // Tries again while the event loop runs, because on a switch the stores may be saved only
        // after the call has returned.
        QTRY_COMPARE(host.storesSaved.load(), 1);
        // Pool work must be over before the next check, or a late call from another thread could
        // still be missed.
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(!host.savedOffTheMainThread);
        ZVNDocument reopened;
        QVERIFY(reopened.readFromURL(path));
        QCOMPARE(docTestSerials(reopened.allPayments()), QList<qint64>{9});
    }

    void typesAndUnreadableBinders()
    {
        ZVNDocument document;
        // An unknown type gives empty bytes on writing and a refusal on reading, even if the bytes
        // themselves are a good binder.
        QVERIFY(document.dataOfType(QStringLiteral("Other")).isEmpty());
        const QByteArray data = document.dataOfType(ZVNDocument::documentTypeName());
        QVERIFY(!data.isEmpty());
        QVERIFY(!document.readFromDataOfType(data, QStringLiteral("Other")));
        document.addPayment(docTestRedSlip(1, QStringLiteral("A")));
        // A readable archive, but of a payment list and not of a binder. The document must keep
        // its payment instead of being emptied by the attempt.
        QVERIFY(!document.readFromDataOfType(docTestRead(docTestReferenceDragged()),
                                             ZVNDocument::documentTypeName()));
        QCOMPARE(document.allPayments().size(), 1);
        // These bytes were taken while the binder was still empty, so reading them replaces the
        // content: the payment added since is gone.
        QVERIFY(document.readFromDataOfType(data, ZVNDocument::documentTypeName()));
        QCOMPARE(document.allPayments().size(), 0);
    }

    // A clone starts afresh with the open work: payments in an order are left behind, those
    // without one come along.
    void saveAsCloneKeepsTheCurrentPayments()
    {
        ZVNDocument document;
        document.setFileURL(dir_.filePath(QStringLiteral("Original.ZVda")));
        auto done = docTestRedSlip(1, QStringLiteral("Done"));
        done->setOrderNumber(3);
        done->setStatus(4);
        document.addPayment(done);
        document.addPayment(docTestRedSlip(2, QStringLiteral("Current")));
        // An empty path ends the attempt before anything is removed, and the clone flag is not
        // left set for a later save.
        QVERIFY(!document.saveAsClone(QString()));
        QCOMPARE(document.allPayments().size(), 2);
        QVERIFY(!document.shouldCloneDocument());
        const QString clonePath = dir_.filePath(QStringLiteral("Clone.ZVda"));
        QVERIFY(document.saveAsClone(clonePath));
        // The open document itself becomes the clone and points to the new file from here on.
        QCOMPARE(document.fileURL(), clonePath);
        QCOMPARE(docTestSerials(document.allPayments()), QList<qint64>{2});
        QVERIFY(!document.zvnData().paymentsInOrder(3));
    }

    void writeObjectAnswersWhatItWrote_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<bool>("written");
        QTest::newRow("text") << QVariant(QStringLiteral("Zürich")) << true;
        // The length is given because the first byte is zero; without it the text would count as
        // empty.
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01", 2)) << true;
        QTest::newRow("map") << QVariant(QVariantMap{{QStringLiteral("a"), 1},
                                                     {QStringLiteral("b"), QStringLiteral("x")}})
                             << true;
        QTest::newRow("list") << QVariant(QVariantList{1, QStringLiteral("two")}) << true;
        QTest::newRow("an image") << QVariant(QImage(2, 2, QImage::Format_RGB32)) << false;
        // The map itself is of a writable kind, so the refusal has to come from looking at the
        // values inside it.
        QTest::newRow("a map holding an image")
            << QVariant(QVariantMap{{QStringLiteral("a"), QImage(2, 2, QImage::Format_RGB32)}}) << false;
        QTest::newRow("nothing") << QVariant() << false;
    }
    void writeObjectAnswersWhatItWrote()
    {
        QFETCH(QVariant, object);
        QFETCH(bool, written);
        // The tag of the row goes into the file name, so a file left by one row cannot make the
        // check for existence pass in another.
        const QString path = dir_.filePath(QStringLiteral("object-%1").arg(QTest::currentDataTag()));
        QCOMPARE(ZVNDocument::writeObjectToFileSaveImmediately(object, path), written);
        // A refused object leaves no file behind, not even an empty one.
        QCOMPARE(QFile::exists(path), written);
        QVERIFY(!ZVNDocument::writeObjectToFileSaveImmediately(object, QString()));
    }

    void importedRecordsMakeOnlyPaymentKinds()
    {
        ZVNDocument document;
        const QString type = QStringLiteral("ZolvanPaymentType");
        // The type comes from the imported data as a plain name. The other names belong to real
        // classes or are missing, and none of them may lead to an object being made.
        const QList<QVariantMap> records = {
            {{type, QStringLiteral("PaymentVP")},
             {QStringLiteral("beneficiary"), QStringLiteral("Rent")},
             {QStringLiteral("benName"), QStringLiteral("Immo AG")}},
            {{type, QStringLiteral("ZVNData")}, {QStringLiteral("beneficiary"), QStringLiteral("Binder")}},
            {{type, QStringLiteral("MyAccount")}, {QStringLiteral("beneficiary"), QStringLiteral("Account")}},
            {{type, QStringLiteral("QFile")}, {QStringLiteral("beneficiary"), QStringLiteral("File")}},
            {{QStringLiteral("beneficiary"), QStringLiteral("No type")}},
        };
        // The answer counts the records accepted, 1 of 5, and the refused ones do not stop the
        // import.
        QCOMPARE(document.addImportedPaymentsDictionaries(records), 1);
        QCOMPARE(document.zvnData().allBeneficiariesNames(), QStringList{QStringLiteral("Rent")});
        QCOMPARE(document.zvnData().beneficiaryWithName(QStringLiteral("Rent"))->benName(),
                 QStringLiteral("Immo AG"));
        // The accepted record becomes a beneficiary to choose from later and not a payment.
        QVERIFY(document.allPayments().isEmpty());
    }

    // Uses the real window host instead of the recording one, so that it is the visible panel that
    // is checked.
    void waitPanelIsShownWhileSaving()
    {
        ZVNBinderWindowHost host;
        ZVNDocumentHost::install(&host);
        ZVNDocument document;
        document.setFileURL(dir_.filePath(QStringLiteral("Panel.ZVda")));
        bool shownDuringSave = false;
        QString message;
        int countDuringSave = 0;
        // The signal is sent from within the save, which makes this the place to look at the panel
        // while it is still up. The values are stored and checked after the call.
        connect(&document, &ZVNDocument::saved, this, [&] {
            shownDuringSave = host.waitPanel() && host.waitPanel()->isVisible();
            message = host.waitPanel() ? host.waitPanel()->message() : QString();
            countDuringSave = host.documentsAreSavingCount();
        });
        QVERIFY(document.saveWithWaitPanel());
        QVERIFY(shownDuringSave);
        QCOMPARE(message, localizedMiscString(QStringLiteral("waitSaving")));
        // When the signal arrives the save is no longer counted as running, although the panel is
        // still shown.
        QCOMPARE(countDuringSave, 0);
        // The panel is hidden and not destroyed, so the pointer can still be used.
        QVERIFY(!host.waitPanel()->isVisible());

        // A failed save leaves an alert open over the window.
        document.setFileURL(dir_.filePath(QStringLiteral("missing/Panel.ZVda")));
        QVERIFY(!document.saveWithWaitPanel());
        QVERIFY(host.currentAlert());
        QCOMPARE(host.currentAlert()->text(), localizedAlertString(QStringLiteral("binderNotSavedA")));
        // The panel must be gone by then, or it would stay over the alert that waits for the user.
        QVERIFY(!host.waitPanel()->isVisible());
    }

    void currentDocumentIsFoundFromAnyThread()
    {
        auto& common = ZVNCommonInDocument6And7::sharedCommonInDocument6And7();
        ZVNDocument document;
        common.setCurrentDocument(&document);
        QCOMPARE(common.document(), &document);
        QCOMPARE(common.zvnData(), &document.zvnData());
        ZVNDocument* fromWorker = nullptr;
        bool finished = false;
        QThread* worker = QThread::create([&] {
            fromWorker = common.document();
            finished = true;
        });
        worker->start();
        // Checks again and again while the event loop runs, so a request from the worker that
        // needs this thread could be answered; a plain wait would block it.
        QTRY_VERIFY(finished);
        // The thread has to be finished before its object is deleted, and after the wait its
        // result can be read here.
        worker->wait();
        delete worker;
        QCOMPARE(fromWorker, &document);
        // Closing takes the document out as the current one although the object still exists.
        // Otherwise the shared pointer would be left over once this function returns.
        document.closeSuper();
        QVERIFY(!common.document());
    }
};

// The test class is declared in a source file and not in a header, so the code that moc makes for
// it has to be included at the end, after the class.
ZV_TEST_CLASS(TestZVNDocument)
#include "tst_ZVNDocument.moc"
