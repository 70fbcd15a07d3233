// Plain mode of the accounting export and its plug-in table: the merge of the application's copy with the
// user's, the value of a field by its rules (literals, the fixed table of callable operations, properties and
// their stand-ins, special names, "csv" quoting), split columns, "splitLine", the header, the group value and
// the status filter. The rows are the documented examples.
#include "TestMain.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "paymentfiles/accounting/ZVNAccountingExport.h"
#include "platform/Decimal.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds the payment most rows start from, so the expected texts "Muster AG", "10.04.2024", "CHF"
// and "12.50" all come from these setters, and a change here has to be carried into the rows. The
// default status 12 is the one the export writes when it is not told to export all; assembly()
// passes 13 and 2 to get payments that are left out.
std::shared_ptr<Payment> textPayment(const QString& amount = QStringLiteral("12.50"), int status = 12)
{
    auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
    payment->setBeneficiary(QStringLiteral("Muster AG"));
    // Noon keeps the day at 10 April even if a conversion shifts the time by a few hours.
    payment->setDate(QDateTime(QDate(2024, 4, 10), QTime(12, 0)));
    payment->setAmount(Decimal::fromString(amount));
    payment->setCurrency(QStringLiteral("CHF"));
    payment->setStatus(status);
    return payment;
}

// Wraps one plug-in as "P" in a versioned table. The calls under test take the plug-in map as an
// argument as well, and that argument decides: assembly() passes a map without "headerLine" to an
// exporter built with one, and no header comes out.
ZVNAccountingExport textExporter(const QVariantMap& plugin)
{
    return ZVNAccountingExport(QVariantMap{{"version", 1}, {"plugins", QVariantMap{{"P", plugin}}}});
}

// QVERIFY returns from the function it stands in, so this helper has to be void, and after a
// failed write the calling test goes on to its next line.
void writePlist(const QString& path, const PlistValue& value)
{
    QVERIFY(PropertyList::writeFile(path, value, PropertyList::Format::Xml));
}

// The marker goes into the plug-in's "name", which lets a test tell whose entry survived when both
// tables have the same key.
PlistValue pluginPlist(const QString& marker)
{
    return PlistValue::dictionary({{QStringLiteral("name"), PlistValue(marker)}});
}

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus "_data"; each QFETCH or
// QTEST name must match a column added there, with the same type. The tests build their own
// payments, plug-ins and temporary folders, so they do not depend on each other's order.
class AccountingExportTextTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once ahead of all test functions, so the isolated root is asked for
    // before any table is loaded.
    void initTestCase() { zvtest::isolatedRoot(); }

    // A newer application table replaces the entries both have and adds its own, while entries
    // only the user has stay. With equal versions the user's table is left as it is.
    void pluginTableMerge_data()
    {
        QTest::addColumn<bool>("userHasVersion");
        QTest::addColumn<int>("userVersion");
        QTest::addColumn<int>("applicationVersion");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("nameOfA"); // whose A wins
        QTest::addColumn<int>("fileVersion");
        // The user version 0 is only a filler: with userHasVersion false it is never written to
        // the file.
        QTest::newRow("older user copy without version")
            << false << 0 << 3 << QStringList{"A", "B", "Mine"} << "application A" << 3;
        QTest::newRow("user version 3, application 4")
            << true << 3 << 4 << QStringList{"A", "B", "Mine"} << "application A" << 4;
        // B is missing from the expected names on purpose: a plug-in added to the application's
        // table reaches a user who already has a table only when the version is raised too.
        QTest::newRow("equal versions keep the user's copy")
            << true << 4 << 4 << QStringList{"A", "Mine"} << "user A" << 4;
    }

    // Writes both tables, loads them once and checks the result twice: through the exporter, and
    // in the user's file, which loading rewrites when it merges.
    void pluginTableMerge()
    {
        QFETCH(bool, userHasVersion);
        QFETCH(int, userVersion);
        QFETCH(int, applicationVersion);
        QTemporaryDir folder;
        const QString user = folder.filePath(QStringLiteral("user/AccountingPlugins.plist"));
        const QString application = folder.filePath(QStringLiteral("app.plist"));
        // The user's file lies in a subfolder that QTemporaryDir does not create.
        QDir().mkpath(folder.filePath(QStringLiteral("user")));
        PlistValue userPlugins = PlistValue::dictionary(
            {{QStringLiteral("A"), pluginPlist(QStringLiteral("user A"))},
             {QStringLiteral("Mine"), pluginPlist(QStringLiteral("mine"))}});
        // Without a version the plug-in map itself is the root of the file, with no "plugins" key
        // around it; loading has to accept both layouts.
        writePlist(user, userHasVersion ? PlistValue::dictionary({{QStringLiteral("version"), userVersion},
                                                                  {QStringLiteral("plugins"), userPlugins}})
                                        : userPlugins);
        writePlist(application,
                   PlistValue::dictionary(
                       {{QStringLiteral("version"), applicationVersion},
                        {QStringLiteral("plugins"),
                         PlistValue::dictionary({{QStringLiteral("A"), pluginPlist(QStringLiteral("application A"))},
                                                 {QStringLiteral("B"), pluginPlist(QStringLiteral("B"))}})}}));
        QString error;
        const ZVNAccountingExport exporter(ZVNAccountingExport::loadedPluginTable(application, user, &error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The list comparison is sensitive to order, so this also fixes the order of the menu.
        QTEST(exporter.allPluginsMenu(), "names");
        QTEST(exporter.pluginNamed(QStringLiteral("A")).value(QStringLiteral("name")).toString(), "nameOfA");
        // The user's own plug-in has to survive in every row, whichever side wins A.
        QCOMPARE(exporter.pluginNamed(QStringLiteral("Mine")).value(QStringLiteral("name")).toString(),
                 QStringLiteral("mine"));
        // The merged table must have reached the disk with the application's version. In the first
        // row the file goes from no version to 3, so a later load against the same application
        // table meets equal versions.
        const auto onDisk = PropertyList::readFile(user);
        QVERIFY(onDisk);
        if (userHasVersion || applicationVersion > 0)
            QTEST(int(onDisk->value("version").toInt64(-1)), "fileVersion");
    }

    // A hand-edited copy with one XML error holds the user's own plug-in: it is set aside beside itself, the
    // shipped table serves, and the user is told where his file went when he next exports.
    void pluginTableWithAnErrorIsSetAside()
    {
        QTemporaryDir folder;
        const QString user = folder.filePath(QStringLiteral("AccountingPlugins.plist"));
        const QString application = folder.filePath(QStringLiteral("app.plist"));
        writePlist(application,
                   PlistValue::dictionary({{QStringLiteral("version"), 2},
                                           {QStringLiteral("plugins"),
                                            PlistValue::dictionary({{QStringLiteral("A"), pluginPlist(QStringLiteral("A"))}})}}));
        QByteArray edited = PropertyList::write(
            PlistValue::dictionary({{QStringLiteral("version"), 1},
                                    {QStringLiteral("plugins"),
                                     PlistValue::dictionary({{QStringLiteral("Mine"), pluginPlist(QStringLiteral("mine"))}})}}),
            PropertyList::Format::Xml);
        // The mismatched closing tag makes the whole document malformed XML, so not even the
        // intact parts of the table can be read by a conforming parser.
        edited.replace("<key>Mine</key>", "<key>Mine</kye>");
        QFile file(user);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(edited) == edited.size());
        // Closing flushes the buffered bytes; the load below opens the file by its path and has to
        // see all of them.
        file.close();

        QString error, notice;
        // Error and notice come back separately: the error reports the failed read, the notice is
        // the text meant for the user. The returned table is still usable.
        ZVNAccountingExport exporter(ZVNAccountingExport::loadedPluginTable(application, user, &error, &notice));
        QCOMPARE(exporter.allPluginsMenu(), QStringList{QStringLiteral("A")});
        QVERIFY(!error.isEmpty());
        // The file keeps its name and gets a suffix whose end the test does not know, hence the
        // wildcard. Exactly one match means a single copy was set aside.
        const QStringList aside =
            QDir(folder.path()).entryList({QStringLiteral("AccountingPlugins.plist.unreadable-*")}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile kept(folder.filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // Compared byte for byte, broken tag included: the user has to be able to repair his own
        // text.
        QCOMPARE(kept.readAll(), edited);
        QVERIFY2(notice.contains(aside.first()), qPrintable(notice));

        // Stands in for the user interface and keeps the alert messages in order, so both their
        // text and their number can be checked.
        struct AlertHost : ZVNAccountingExport::Host
        {
            QStringList alerts;
            QString chooseSavePath(const QString&, const QString&, const QString&, const QString&) override
            {
                return QString();
            }
            void showAlert(const QString&, const QString& message, bool) override { alerts << message; }
        } host;
        exporter.setHost(&host);
        // The table is loaded by a static function that knows no exporter, so the caller has to
        // hand the notice over.
        exporter.setPendingNotice(notice);
        // The first call delivers the pending notice even though there are no payments and the
        // plug-in does not exist. The second must add nothing, so the list below holds exactly one
        // message: the notice is used up once shown, and the unknown plug-in raises no alert of
        // its own.
        exporter.exportPaymentsWithPlugin({}, QStringLiteral("no such plug-in"));
        exporter.exportPaymentsWithPlugin({}, QStringLiteral("no such plug-in"));
        QCOMPARE(host.alerts, QStringList{notice});
    }

    // Unlike an unreadable user copy, where the shipped table still serves, a merged table that
    // cannot be stored gives an empty result and an error, although the application's table is
    // readable.
    void pluginTableUnwritable()
    {
        QTemporaryDir folder;
        const QString application = folder.filePath(QStringLiteral("app.plist"));
        writePlist(application, PlistValue::dictionary({{QStringLiteral("version"), 2},
                                                        {QStringLiteral("plugins"), PlistValue::dictionary()}}));
        // A regular file where a folder is needed blocks the write for every account, which a
        // permission bit would not do for an administrator.
        QFile blocker(folder.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The user's folder is a file: the merged copy cannot be written, and no table is made up.
        QString error;
        const QVariantMap table = ZVNAccountingExport::loadedPluginTable(
            application, folder.filePath(QStringLiteral("file/AccountingPlugins.plist")), &error);
        QVERIFY(table.isEmpty());
        QVERIFY(!error.isEmpty());
    }

    // Loads the real shipped table rather than one made up here. No error argument is passed; a
    // load that fails with an empty table shows up as the missing "Standard". The count is a lower
    // bound, so adding plug-ins does not break the test.
    void shippedPlugins()
    {
        const ZVNAccountingExport exporter(ZVNAccountingExport::loadedPluginTable(
            ZVNAccountingExport::applicationPluginsPath(),
            zvtest::isolatedRoot() + QStringLiteral("/shipped/AccountingPlugins.plist")));
        QVERIFY(exporter.allPluginsMenu().contains(QStringLiteral("Standard")));
        QVERIFY(exporter.areCounterpartsCreatedWithPluginNamed(QStringLiteral("MacCompta Pro")));
        QVERIFY(exporter.allPluginsMenu().size() >= 4);
    }

    // Each row gives a field name, the plug-in settings it is read under and the resulting text.
    // The values come from textPayment() plus the memo and city set in fieldValues().
    void fieldValues_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("expected");
        const QVariantMap csv{{"pathExtension", QStringLiteral("csv")}};
        QTest::newRow("literal") << "+CHF" << QVariantMap() << "CHF";
        // A literal goes out as written even in csv, while a value read from the payment is
        // quoted, as the memo row shows.
        QTest::newRow("literal in csv, unquoted") << "+CHF" << csv << "CHF";
        QTest::newRow("plus alone") << "+" << QVariantMap() << "";
        // A leading minus names an operation to call. SERIAL is a placeholder, because the payment
        // and its serial do not exist yet when the rows are built.
        QTest::newRow("exporter operation") << "-zolVanReferenceForPayment:" << QVariantMap() << "Zolvan+SERIAL";
        // A name from the plug-in file must not be able to trigger just any method: whatever is
        // not in the fixed table gives an empty text instead of a call.
        QTest::newRow("operation outside the table") << "-removeAllFiles:" << QVariantMap() << "";
        QTest::newRow("operation of another object") << "-deleteLater" << QVariantMap() << "";
        // textPayment() sets no accounting text, so the beneficiary steps in.
        QTest::newRow("accText falls back to the beneficiary") << "accText" << QVariantMap() << "Muster AG";
        QTest::newRow("amount with comma") << "amount" << QVariantMap{{"comma", QStringLiteral(",")}} << "12,50";
        QTest::newRow("date, default pattern") << "date" << QVariantMap() << "10.04.2024";
        QTest::newRow("date, yyyyMMdd") << "date" << QVariantMap{{"dateFormat", QStringLiteral("yyyyMMdd")}}
                                        << "20240410";
        // Quotes inside the value are doubled and the whole is then wrapped in quotes, so He said
        // "hi" becomes "He said ""hi""".
        QTest::newRow("memo quoted in csv") << "memo" << csv << "\"He said \"\"hi\"\"\"";
        QTest::newRow("number as decimal text") << "status" << QVariantMap() << "12";
        // Only texts and numbers are turned into a field this way; a property holding a date gives
        // nothing, unlike the special field "date", which is formatted.
        QTest::newRow("date property is not text") << "creationDate" << QVariantMap() << "";
        // The city is "Bern|3000"; for a field in this list only the part before the bar is
        // written.
        QTest::newRow("zvnAddedToFields keeps the first part")
            << "benCity" << QVariantMap{{"zvnAddedToFields", QStringList{"benCity"}}} << "Bern";
        // The value comes from the plug-in's own setting of that name, not from the payment.
        QTest::newRow("reference") << "reference" << QVariantMap{{"reference", QStringLiteral("R-1")}} << "R-1";
        // All four languages hold the same text, so the row passes whatever language the test
        // machine runs in.
        QTest::newRow("localizedReference")
            << "localizedReference"
            << QVariantMap{{"localizedReference", QVariantMap{{"en", QStringLiteral("EN")}, {"de", QStringLiteral("EN")},
                                                            {"fr", QStringLiteral("EN")}, {"it", QStringLiteral("EN")}}}}
            << "EN";
        QTest::newRow("short unknown name") << "abcd" << QVariantMap() << "";
        QTest::newRow("pair operation outside the table") << "xxx_removeFromDisk" << QVariantMap() << "";
    }

    void fieldValues()
    {
        QFETCH(QString, field);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, expected);
        auto payment = textPayment();
        payment->setMemo(QStringLiteral("He said \"hi\""));
        payment->setBenCity(QStringLiteral("Bern|3000"));
        const ZVNAccountingExport exporter = textExporter(settings);
        // The serial can be filled in only now that the payment exists; rows without the
        // placeholder are unchanged.
        expected.replace(QStringLiteral("SERIAL"), payment->serialAsString());
        QCOMPARE(exporter.stringValueOfPaymentForAttributePlugin(*payment, field, settings), expected);
    }

    // Amounts always get two decimals, with the plug-in's comma in place of the point and no
    // grouping of thousands: 1234.5 becomes 1234,50.
    void amountsToTheCent_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0.05") << "0.05" << "0,05";
        QTest::newRow("1234.5") << "1234.5" << "1234,50";
        QTest::newRow("large") << "9999999.99" << "9999999,99";
    }

    void amountsToTheCent()
    {
        QFETCH(QString, amount);
        auto payment = textPayment(amount);
        const QVariantMap plugin{{"comma", QStringLiteral(",")}};
        QTEST(textExporter(plugin).stringValueOfPaymentForAttributePlugin(*payment, QStringLiteral("amount"), plugin),
              "expected");
    }

    // A value with a tilde is cut into two columns and the spaces around each part are dropped.
    // Once a field is split, a payment without a tilde still gets the second column, left empty,
    // so " 6000 ~ 1020 " gives 6000;1020 and "6100" gives 6100;; before the amount, and the
    // amounts stay in the same column.
    void splitColumns()
    {
        const QVariantMap plugin{{"fields", QStringList{"accAccountNumber", "amount"}},
                                 {"shouldEntryFieldBeSplit", true},
                                 {"fieldSeparator", QStringLiteral(";")},
                                 {"lineFeed", QStringLiteral("n")}};
        auto first = textPayment();
        first->setAccAccountNumber(QStringLiteral(" 6000 ~ 1020 "));
        auto second = textPayment(QStringLiteral("3.00"));
        second->setAccAccountNumber(QStringLiteral("6100"));
        const ZVNAccountingExport exporter = textExporter(plugin);
        // There is no line feed at the end because the plug-in does not set "hasEndingCR"; line
        // feeds only stand between records.
        QCOMPARE(exporter.fileStringWithPaymentsPluginExportAll({first, second}, plugin, false),
                 QStringLiteral("6000;1020;12.50\n6100;;3.00"));
        // In "csv" each column is quoted on its own.
        QVariantMap csv = plugin;
        csv.insert(QStringLiteral("pathExtension"), QStringLiteral("csv"));
        QCOMPARE(textExporter(csv).fileStringWithPaymentsPluginExportAll({first, second}, csv, false),
                 QStringLiteral("\"6000\";\"1020\";\"12.50\"\n\"6100\";\"\";\"3.00\""));
    }

    // Between two fields "splitLine" becomes the line feed and takes the separators on both sides
    // with it: CHF, splitLine, 12.50 gives two lines without a stray semicolon. In first or last
    // place it is an ordinary field whose value is its own name, quoted in csv like other values.
    void splitLine_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("between fields") << QStringList{"currency", "splitLine", "amount"} << "txt" << "CHF\n12.50";
        QTest::newRow("first stays") << QStringList{"splitLine", "amount"} << "txt" << "splitLine;12.50";
        QTest::newRow("last stays") << QStringList{"amount", "splitLine"} << "txt" << "12.50;splitLine";
        QTest::newRow("last in csv stays quoted") << QStringList{"amount", "splitLine"} << "csv"
                                                  << "\"12.50\";\"splitLine\"";
    }

    void splitLine()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, extension);
        const QVariantMap plugin{{"fields", fields},
                                 {"fieldSeparator", QStringLiteral(";")},
                                 {"lineFeed", QStringLiteral("n")},
                                 {"pathExtension", extension}};
        QTEST(textExporter(plugin).fileStringWithPaymentsPluginExportAll({textPayment()}, plugin, true), "expected");
    }

    // A separator follows each field that is written except the last in the list, and a skipped
    // empty field brings none. With an empty memo, "Muster " is followed directly by "Bern". With
    // the city empty too, the space after "Muster" has already been written and stays.
    void concatenatedFields_data()
    {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("expected");
        QTest::newRow("middle empty") << "" << "Bern" << "Muster Bern";
        QTest::newRow("last empty") << "" << "" << "Muster ";
        QTest::newRow("all given") << "Rent" << "Bern" << "Muster Rent Bern";
    }

    void concatenatedFields()
    {
        QFETCH(QString, memo);
        QFETCH(QString, city);
        // The same word is both the field's name and the key of its settings; the inner map has
        // its own field list and separator, apart from the plug-in's.
        const QVariantMap plugin{
            {"fields", QStringList{"concatenatedFields"}},
            {"concatenatedFields", QVariantMap{{"fields", QStringList{"benName", "memo", "benCity"}},
                                               {"fieldSeparator", QStringLiteral(" ")},
                                               {"skipEmptyFields", true}}}};
        auto payment = textPayment();
        payment->setBenName(QStringLiteral("Muster"));
        payment->setMemo(memo);
        payment->setBenCity(city);
        QTEST(textExporter(plugin).stringValueOfPaymentForAttributePlugin(*payment, QStringLiteral("concatenatedFields"),
                                                                          plugin),
              "expected");
    }

    // Puts header, empty record, status filter, split columns and closing line feed together in
    // one file, since each affects the text around it.
    void assembly()
    {
        // "rn" stands for carriage return plus line feed, as "n" does for a line feed alone;
        // "hasEndingCR" closes the last record with the same ending.
        const QVariantMap plugin{{"fields", QStringList{"accAccountNumber", "amount"}},
                                 {"headerLine", QStringList{"Account", "Amount"}},
                                 {"emptyLineAfterHeaderLine", true},
                                 {"shouldEntryFieldBeSplit", true},
                                 {"fieldSeparator", QStringLiteral(";")},
                                 {"lineFeed", QStringLiteral("rn")},
                                 {"hasEndingCR", true}};
        auto sent = textPayment();
        sent->setAccAccountNumber(QStringLiteral("6100"));
        // Status 13 keeps this payment out of the file, yet its tilde is what makes the account a
        // split field. That is why the line for 6100 below has an empty second column.
        auto booked = textPayment(QStringLiteral("1.00"), 13);
        booked->setAccAccountNumber(QStringLiteral("6000~1020"));
        auto notSent = textPayment(QStringLiteral("2.00"), 2);
        const ZVNAccountingExport exporter = textExporter(plugin);
        // The split list is taken over every payment handed in, the booked one's included; the empty record
        // after the header counts split fields (one), not columns.
        QCOMPARE(exporter.fileStringWithPaymentsPluginExportAll({sent, booked, notSent}, plugin, false),
                 QStringLiteral("Account;Amount\r\n\r\n6100;;12.50\r\n"));
        QVariantMap bare = plugin;
        bare.remove(QStringLiteral("headerLine"));
        // With no header and no payment left after the filter the result is wholly empty, although
        // the empty line after the header and the closing line feed are still switched on.
        QCOMPARE(exporter.fileStringWithPaymentsPluginExportAll({booked, notSent}, bare, false), QString());
        // A record of n empty elements has n - 1 separators: three give ";;", and one gives the
        // bare empty line seen after the header above.
        QCOMPARE(ZVNAccountingExport::emptyLineWithElementsFieldSeparator(3, QStringLiteral(";")),
                 QStringLiteral(";;"));
    }

    void accountingDateComputedForTheFileOnly()
    {
        const QVariantMap plugin{{"fields", QStringList{"accDate", "amount"}}, {"fieldSeparator", QStringLiteral(";")}};
        auto payment = textPayment();
        payment->setAccDate(QStringLiteral(""));
        // An accounting date that is set but empty is filled from the payment's date, in the
        // default pattern.
        QCOMPARE(textExporter(plugin).fileStringWithPaymentsPluginExportAll({payment}, plugin, true),
                 QStringLiteral("10.04.2024;12.50"));
        // The computed date must not be written back, or exporting would change the payment.
        QCOMPARE(payment->accDate(), QStringLiteral(""));
        // An accounting date never set gives an empty field and stays unset.
        auto unset = textPayment();
        // A null string stands for "never set", as opposed to the empty string above; the two lead
        // to different fields in the file.
        unset->setAccDate(QString());
        QCOMPARE(textExporter(plugin).fileStringWithPaymentsPluginExportAll({unset}, plugin, true),
                 QStringLiteral(";12.50"));
        // QCOMPARE treats a null and an empty QString as equal, so only isNull() can show that the
        // date was left unset.
        QVERIFY(unset->accDate().isNull());
    }

    void otherQueries()
    {
        // Swapping needs both account fields in the list; other fields between them do not matter,
        // and one of the two alone is not enough.
        QVERIFY(ZVNAccountingExport::canSwapWithAttributes({"accMyAccountNumber", "x", "accAccountNumber"}));
        QVERIFY(!ZVNAccountingExport::canSwapWithAttributes({"accAccountNumber"}));
        QVariantMap plugin{{"shouldEntryFieldBeSplit", true}, {"fields", QStringList{"benCity"}}};
        QVERIFY(ZVNAccountingExport::shouldFieldsBeSplitForPlugin(plugin));
        auto payment = textPayment();
        payment->setBenCity(QStringLiteral("Bern|3000"));
        // The bar in a listed field makes the entry count as doubled while splitting is on.
        QVERIFY(textExporter(plugin).isEntryDoubledForPaymentPlugin(*payment, plugin));
        plugin.insert(QStringLiteral("shouldCreateCounterpartEntry"), true);
        // A plug-in that creates a counterpart entry turns this off, even though the payment and
        // the split setting are unchanged.
        QVERIFY(!textExporter(plugin).isEntryDoubledForPaymentPlugin(*payment, plugin));
    }
};

ZV_TEST_CLASS(AccountingExportTextTest)

#include "tst_AccountingExportText.moc"
