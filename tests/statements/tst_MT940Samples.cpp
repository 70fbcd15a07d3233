#include "TestMain.h"
#include "statements/mt940/MT940SwiftFileParser.h"
#include "statements/mt940/MT940Utilities.h"

#include <QDir>
#include <QTest>

// The public sample statements of ../shared/data/samples/mt940, read with the generic reader. For each
// file: how many entries it keeps, how many statements fail their balance check and the last running
// balance. A statement either adds up to the cent or is reported: nothing is silently accepted.
class MT940SamplesTest : public QObject
{
    Q_OBJECT

private slots:
    void samples_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("wrongBalances");
        QTest::addColumn<QString>("lastBalance");
        // Where a file's own balances do not add up, the note says so; those statements are reported.
        QTest::newRow("ASNB__mt940.txt") << "ASNB__mt940.txt" << 8 << 0 << "501.23";
        QTest::newRow("ASNB__mt940_with_spaces_for_entry_date.txt")
            << "ASNB__mt940_with_spaces_for_entry_date.txt" << 8 << 0 << "501.23";
        QTest::newRow("betterplace__amount_formats.sta")
            << "betterplace__amount_formats.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("betterplace__currency_in_25.sta")
            << "betterplace__currency_in_25.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("betterplace__empty_86.sta")
            << "betterplace__empty_86.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("betterplace__empty_entry_date.sta")
            << "betterplace__empty_entry_date.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("betterplace__empty_line.sta")
            << "betterplace__empty_line.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("betterplace__missing_crlf_at_end.sta")
            << "betterplace__missing_crlf_at_end.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("betterplace__sepa_mt9401.sta") << "betterplace__sepa_mt9401.sta" << 97 << 0 << "50.05";
        QTest::newRow("betterplace__sepa_snippet.sta")
            << "betterplace__sepa_snippet.sta" << 11 << 1
            << "-4472349.17"; // the file: -1970431.87 plus entries is -4472349.17, it closes at -4472049.09
        QTest::newRow("betterplace__sepa_snippet_broken.sta")
            << "betterplace__sepa_snippet_broken.sta" << 1 << 1
            << "817646.54"; // a broken snippet whose entries do not reach its closing balance
        QTest::newRow("betterplace__with_binary_character.sta")
            << "betterplace__with_binary_character.sta" << 4 << 0 << "131193.19";
        QTest::newRow("citi__mt940.txt") << "citi__mt940.txt" << 5 << 0 << "16233.92";
        QTest::newRow("cmxl__account_balance_credit.sta")
            << "cmxl__account_balance_credit.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("cmxl__account_balance_debit.sta")
            << "cmxl__account_balance_debit.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("cmxl__account_identification_iban.sta")
            << "cmxl__account_identification_iban.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("cmxl__account_identification_legacy.sta")
            << "cmxl__account_identification_legacy.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("cmxl__available_balance.sta")
            << "cmxl__available_balance.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("cmxl__closing_balance.sta")
            << "cmxl__closing_balance.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("cmxl__mt940.sta") << "cmxl__mt940.sta" << 16 << 0 << "50040.00";
        QTest::newRow("cmxl__reference.sta")
            << "cmxl__reference.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("cmxl__statement_details.sta")
            << "cmxl__statement_details.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("cmxl__statement_line.sta")
            << "cmxl__statement_line.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("cmxl__statement_number.sta")
            << "cmxl__statement_number.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("jejik__abnamro.sta") << "jejik__abnamro.sta" << 10 << 2
                                            << "2852.35"; // both statements of the file do not add up
                                                          // (2914.84 against 876.84, 2852.35 against 1849.75)
        QTest::newRow("jejik__generic.sta") << "jejik__generic.sta" << 2 << 0 << "80.00";
        QTest::newRow("jejik__ing.sta")
            << "jejik__ing.sta" << 7 << 1
            << "-45.59"; // the file: 0.00 plus entries is -45.59, it closes at 3.47
        QTest::newRow("jejik__knab.sta")
            << "jejik__knab.sta" << 2 << 1
            << "-4201.02"; // an entry amount without decimal comma (C500NTRF) is refused with its line
        QTest::newRow("jejik__postfinance.sta")
            << "jejik__postfinance.sta" << 4 << 1
            << "159.40"; // the second statement: 229.20 - 79.90 + 10.10 is 159.40, it closes at 159.60
        QTest::newRow("jejik__rabobank-iban.sta") << "jejik__rabobank-iban.sta" << 4 << 0 << "930.00";
        QTest::newRow("jejik__rabobank.sta")
            << "jejik__rabobank.sta" << 5 << 2 << "4101.82"; // two statements of the file do not add up
        QTest::newRow("jejik__sns.sta") << "jejik__sns.sta" << 2 << 0 << "1209.56";
        QTest::newRow("jejik__triodos.sta")
            << "jejik__triodos.sta" << 2 << 1
            << "4259.39"; // the file: 4975.09 - 15.70 - 700.00 is 4259.39, it closes at 4370.79
        QTest::newRow("mBank__mt940.sta") << "mBank__mt940.sta" << 3 << 0 << "0.43";
        QTest::newRow("mBank__mt942.sta")
            << "mBank__mt942.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("mBank__with_newline_in_tnr.sta")
            << "mBank__with_newline_in_tnr.sta" << 2 << 1
            << "89.46"; // the file: 0.46 + 45.00 + 44.00 is 89.46, it closes at 860.17
        QTest::newRow("sberbank__171011_01234945.sta")
            << "sberbank__171011_01234945.sta" << 3 << 0 << "617874.30";
        QTest::newRow("self-provided__account_identification.sta")
            << "self-provided__account_identification.sta" << 0 << 0
            << ""; // a fragment: no complete statement
        QTest::newRow("self-provided__details_60-63.sta")
            << "self-provided__details_60-63.sta" << 1 << 1
            << "12111.97"; // the file: 12345.12 - 233.15 is 12111.97, it closes at 12345.98
        QTest::newRow("self-provided__empty_non_swift.sta")
            << "self-provided__empty_non_swift.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("self-provided__february_30.sta")
            << "self-provided__february_30.sta" << 0 << 1
            << ""; // value date 30 February: the entry is refused with its line
        QTest::newRow("self-provided__gv_codes.sta")
            << "self-provided__gv_codes.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("self-provided__invalid_statement.sta")
            << "self-provided__invalid_statement.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("self-provided__long_statement_number.sta")
            << "self-provided__long_statement_number.sta" << 0 << 0
            << ""; // a fragment: no complete statement
        QTest::newRow("self-provided__malformed_details.sta")
            << "self-provided__malformed_details.sta" << 1 << 1
            << "12111.97"; // the same figures as details_60-63
        QTest::newRow("self-provided__mt942.sta")
            << "self-provided__mt942.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("self-provided__multiline.sta")
            << "self-provided__multiline.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("self-provided__overly_long_details.sta")
            << "self-provided__overly_long_details.sta" << 1 << 1
            << "12111.97"; // the same figures as details_60-63
        QTest::newRow("self-provided__raiffeisen-cmi.sta")
            << "self-provided__raiffeisen-cmi.sta" << 7 << 1
            << "24158423.60"; // the file: its entries give 24158423.60, it closes at 25281687.60
        QTest::newRow("self-provided__raphaelm.sta")
            << "self-provided__raphaelm.sta" << 9 << 3
            << "95000.00"; // closing balances written without currency cannot be read
        QTest::newRow("self-provided__sparkassen.sta")
            << "self-provided__sparkassen.sta" << 0 << 0 << ""; // a fragment: no complete statement
        QTest::newRow("self-provided__transaction_details_wrapped.sta")
            << "self-provided__transaction_details_wrapped.sta" << 0 << 1
            << ""; // value date 30 February: the entry is refused with its line
        QTest::newRow("self-provided__whitespace.sta")
            << "self-provided__whitespace.sta" << 1 << 1 << "12111.97"; // the same figures as details_60-63
        QTest::newRow("self-provided__wrapped_timestamp.sta")
            << "self-provided__wrapped_timestamp.sta" << 0 << 1
            << ""; // value date 30 February: the entry is refused with its line
    }
    void samples()
    {
        QFETCH(QString, file);
        QFETCH(int, entries);
        QFETCH(int, wrongBalances);
        QFETCH(QString, lastBalance);
        ZV_REQUIRE_SHARED(folder, QStringLiteral("data/samples/mt940/wolph"));
        MT940SwiftFileParser reader(QDir(folder).filePath(file), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        reader.parse();
        QCOMPARE(reader.bankEntries().size(), entries);
        QCOMPARE(reader.wrongBalanceCount(), wrongBalances);
        const QString last =
            reader.bankEntries().isEmpty()
                ? QString()
                : reader.bankEntries().last().balance.value_or(Decimal::notANumber()).toString();
        QCOMPARE(last, lastBalance);
    }

    void survey()
    {
        ZV_REQUIRE_SHARED(folder, QStringLiteral("data/samples/mt940/wolph"));
        if (qEnvironmentVariableIsEmpty("ZV_MT940_SURVEY"))
            QSKIP("set ZV_MT940_SURVEY to print the readers' results for every sample");
        for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
            MT940SwiftFileParser reader(QDir(folder).filePath(name), QStringLiteral("german"));
            reader.setReportsToErrorLog(false);
            const bool ok = reader.parse();
            const QString last =
                reader.bankEntries().isEmpty()
                    ? QString()
                    : reader.bankEntries().last().balance.value_or(Decimal::notANumber()).toString();
            qInfo().noquote() << QStringLiteral("ROW %1 %2 %3 %4 %5")
                                     .arg(name)
                                     .arg(reader.bankEntries().size())
                                     .arg(reader.wrongBalanceCount())
                                     .arg(last)
                                     .arg(ok);
            for (const QString& r : reader.reports())
                qInfo().noquote() << "   " << r.left(200).replace('\n', ' ');
        }
    }
};

ZV_TEST_CLASS(MT940SamplesTest)
#include "tst_MT940Samples.moc"
