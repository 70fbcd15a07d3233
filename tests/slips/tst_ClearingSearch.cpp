/*
 * Checks the logic behind the search sheet and the clearing field without showing a window. A
 * search takes a criterion and a text, fills a list that is read row by row, and reports through
 * beep and reload handlers; a chosen row is kept apart from the list. The field does its work when
 * editing ends: it weighs its text against the value held before and the bank in the account's
 * IBAN. The outcome leaves in three ways: the text shown, a notification to observers of its
 * sender, and entries offered to the delegate.
 */
#include "TestMain.h"
#include "platform/NotificationCenter.h"
#include "slips/ZVNClearingFieldLogic.h"
#include "tst_ClearingFixture.h"

#include <QTest>

using namespace clearingfixture;

// The clearing search sheet's logic and the clearing field over a small bank directory.
class TestClearingSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<ZVNClearingsManager> m_directory = directory();

    static QStringList column(const ZVNClearingSearch& search, const QString& key)
    {
        QStringList values;
        for (int row = 0; row < search.numberOfRows(); ++row)
            values.append(search.valueForColumnRow(key, row));
        return values;
    }

private slots:
    // Criteria are plain numbers so that the undefined 7 can be passed as well: 0 searches by
    // clearing, 1 by bank name, 2 by town or postal code. For the town part R, Bern, Aarau and
    // Zürich match and Basel does not; the order follows the short names BEKB, Raiffeisen Aarau,
    // ZKB.
    void search_data()
    {
        QTest::addColumn<int>("criterion");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("clearings");
        QTest::addColumn<QStringList>("towns");
        QTest::addColumn<int>("beeps");
        // By name: sorted by town; one entry per clearing and postal code.
        QTest::newRow("name, any case")
            << 1 << "raiffeisen" << QStringList{"8080", "8080"} << QStringList{"Aarau", "Basel"} << 0;
        QTest::newRow("short name") << 1 << "bekb" << QStringList{"762"} << QStringList{"Bern"} << 0;
        // By town or postal code: sorted by short bank name.
        QTest::newRow("town part") << 2 << "R" << QStringList{"762", "8080", "700"}
                                   << QStringList{"Bern", "Aarau", "Zürich"} << 0;
        // 300 occurs in 3001 but not in 8001, 4051 or 5000.
        QTest::newRow("postal code") << 2 << "300" << QStringList{"762"} << QStringList{"Bern"} << 0;
        QTest::newRow("clearing") << 0 << "8080" << QStringList{"8080", "8080"}
                                  << QStringList{"Aarau", "Basel"} << 0;
        // Leading zeros are not dropped, so 00700 does not match 700.
        QTest::newRow("clearing with zeros finds nothing")
            << 0 << "00700" << QStringList{} << QStringList{} << 1;
        QTest::newRow("no postal code, never found") << 1 << "ohne" << QStringList{} << QStringList{} << 1;
        QTest::newRow("nothing") << 1 << "Nowhere Bank" << QStringList{} << QStringList{} << 1;
        // An empty text only beeps: the list shown before stays.
        QTest::newRow("empty text") << 1 << "" << QStringList{"1"} << QStringList{"Lausanne"} << 1;
        // An unknown criterion empties the list without a beep.
        QTest::newRow("unknown criterion") << 7 << "ZKB" << QStringList{} << QStringList{} << 0;
    }
    void search()
    {
        QFETCH(int, criterion);
        QFETCH(QString, text);
        QFETCH(QStringList, clearings);
        QFETCH(QStringList, towns);
        QFETCH(int, beeps);
        ZVNClearingSearch search(m_directory.get());
        int beeped = 0;
        int reloads = 0;
        search.setBeepHandler([&] { ++beeped; });
        search.setReloadHandler([&] { ++reloads; });
        // A list with one entry from outside the directory is shown first, so the result tells
        // whether the search replaced it or left it.
        search.displayFound({bank("1", "stale", "stale", "1000", "Lausanne")});
        search.setCriterion(criterion);
        search.setSearchText(text);
        search.search();
        QCOMPARE(column(search, "clearing"), clearings);
        QCOMPARE(column(search, "city"), towns);
        QCOMPARE(beeped, beeps);
        QVERIFY(reloads >= 1);
        if (!text.isEmpty())
            QVERIFY(search.dataSource().size() == clearings.size()); // the stale list is gone
    }

    void searchClearingFromAForm()
    {
        ZVNClearingSearch search(m_directory.get());
        int beeped = 0;
        search.setBeepHandler([&] { ++beeped; });
        // Starts from another criterion to prove that searchClearing switches to the clearing one
        // itself.
        search.setCriterion(ZVNClearingSearch::ByTownAndZip);
        QVERIFY(search.searchClearing("700"));
        QCOMPARE(search.criterion(), int(ZVNClearingSearch::ByClearing));
        QCOMPARE(search.searchText(), QString("700"));
        QCOMPARE(column(search, "bankShort"), QStringList{"ZKB"});
        QVERIFY(!search.searchClearing(QString()));
        QVERIFY(!search.searchClearing(""));
        // Both beeps come from the null and the empty text; the search for 700 made none.
        QCOMPARE(beeped, 2);
        QCOMPARE(search.numberOfRows(), 1); // a refused search leaves the list alone
    }

    void chooseAndClear()
    {
        ZVNClearingSearch search(m_directory.get());
        // 8080 gives two rows, Aarau at 0 and Basel at 1, so 2 is the first row out of range.
        search.searchClearing("8080");
        QVERIFY(!search.chooseClearing(-1)); // the sheet stays; the error log has "rowIndex < 0"
        QVERIFY(search.chosenClearing().isEmpty());
        QVERIFY(!search.chooseClearing(2));
        QVERIFY(search.chooseClearing(1));
        QCOMPARE(search.chosenClearing().value("city"), QString("Basel"));
        search.clearAll();
        QCOMPARE(search.numberOfRows(), 0);
        QCOMPARE(search.searchText(), QString(""));
        QCOMPARE(search.criterion(), int(ZVNClearingSearch::ByBankName));
        QCOMPARE(search.chosenClearing().value("city"), QString("Basel")); // kept until the next choice
        // With the list empty, row 0 no longer exists, and reading it gives an empty string.
        QCOMPARE(search.valueForColumnRow("city", 0), QString());
    }

    void displayFoundKeepsTheOrderGiven()
    {
        ZVNClearingSearch search(m_directory.get());
        // Given in the opposite order to the one a search for 8080 produces, so any sorting would
        // show.
        const ClearingEntries given{bank("8080", "B", "B", "4051", "Basel"),
                                    bank("8080", "A", "A", "5000", "Aarau")};
        search.displayFound(given);
        QCOMPARE(column(search, "city"), (QStringList{"Basel", "Aarau"}));
    }

    // --- the clearing field ---

    void fieldFocus()
    {
        ZVNClearingFieldLogic field(nullptr, m_directory.get());
        field.setDefaultTitle("Clearing");
        field.displayDefaultTitle();
        QVERIFY(field.isGrey());
        // Entering the field while the default title shows clears it and returns false; entering
        // it with a real number returns true and remembers that number as the previous value.
        QVERIFY(!field.becomeFirstResponder());
        QCOMPARE(field.text(), QString());
        QVERIFY(!field.isGrey());
        field.setText("762");
        QVERIFY(field.becomeFirstResponder());
        QCOMPARE(field.previousStringValue(), QString("762"));
        QCOMPARE(field.nonDefaultStringValue(), QString("762"));
        field.displayDefaultTitle();
        // Null tells the default title apart from a number that was typed.
        QVERIFY(field.nonDefaultStringValue().isNull());
    }

    void fieldEndOfEditing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("announced"); // -1 none, -2 announced without entries, else the count
        QTest::addColumn<QString>("announcedClearing");
        QTest::addColumn<QStringList>("choice"); // clearings offered to choose from
        QTest::newRow("new number") << "762"
                                    << ""
                                    << ""
                                    << "762" << 1 << "762" << QStringList{};
        QTest::newRow("leading number of a text") << "762abc"
                                                  << ""
                                                  << ""
                                                  << "762abc" << 1 << "762" << QStringList{};
        // Of the three entries for 8080 two are announced, as the Aarau pair shares a postal code.
        QTest::newRow("shared number") << "8080"
                                       << "700"
                                       << ""
                                       << "8080" << 2 << "8080" << QStringList{};
        QTest::newRow("unchanged number") << "762"
                                          << "762"
                                          << ""
                                          << "762" << -1 << "" << QStringList{};
        // The box keeps 762, yet the bank announced is 700 from the IBAN.
        QTest::newRow("IBAN of another bank decides")
            << "762"
            << "" << iban("700") << "762" << 1 << "700" << QStringList{};
        // The number was not changed, so nothing is announced; the box takes 8080 from the IBAN
        // and both its banks are offered.
        QTest::newRow("unchanged, IBAN differs: choice")
            << "762"
            << "762" << iban("8080") << "8080" << -1 << "" << QStringList{"8080", "8080"};
        QTest::newRow("unknown number") << "1234"
                                        << ""
                                        << ""
                                        << "<Clearing>" << -2 << "" << QStringList{};
        QTest::newRow("text without digits") << "abc"
                                             << ""
                                             << ""
                                             << "<Clearing>" << -2 << "" << QStringList{};
        // Two outcomes at once: observers get an announcement without entries for 1234, and the
        // IBAN's bank 762 is offered to choose from.
        QTest::newRow("unknown number, IBAN known: choice")
            << "1234"
            << "" << iban("762") << "<Clearing>" << -2 << "" << QStringList{"762"};
    }
    void fieldEndOfEditing()
    {
        QFETCH(QString, typed);
        QFETCH(QString, previous);
        QFETCH(QString, account);
        QFETCH(QString, shown);
        QFETCH(int, announced);
        QFETCH(QString, announcedClearing);
        QFETCH(QStringList, choice);

        struct Delegate : ZVNClearingFieldLogic::Delegate
        {
            QStringList offered;
            void openClearingWindowWithFoundClearings(const ClearingEntries& entries) override
            {
                for (const ClearingEntry& entry : entries)
                    offered.append(entry.value("clearing"));
            }
        } delegate;
        // Only the address of this integer matters: it serves as the sender's identity.
        int sender = 0;
        ZVNClearingFieldLogic field(&sender, m_directory.get());
        field.setDefaultTitle("<Clearing>");
        field.setDelegate(&delegate);
        field.setAccountTextProvider([account] { return account; });
        // Sets by hand the value that becomeFirstResponder records on entering the field.
        field.setPreviousStringValue(previous);
        field.setText(typed);

        int notes = 0;
        // Stays empty when the notification carries no entries, which is how -2 is told from a
        // count.
        std::optional<ClearingEntries> got;
        int other = 0;
        const auto token = NotificationCenter::defaultCenter().addObserver(
            ZVNClearingFieldLogic::foundClearingsNotificationName(), &sender, nullptr,
            [&](const Notification& note) {
                ++notes;
                got = ZVNClearingFieldLogic::entriesFromUserInfo(note.userInfo);
            });
        // A second observer of the same notification under another sender must hear nothing;
        // otherwise one form's bank could land in another.
        const auto otherToken = NotificationCenter::defaultCenter().addObserver(
            ZVNClearingFieldLogic::foundClearingsNotificationName(), &other, nullptr,
            [&](const Notification&) { ++other; });
        field.textDidEndEditing();
        // The handlers hold references to locals and the notification centre is shared, so both
        // are removed before the first QCOMPARE, which returns from the function when it fails.
        NotificationCenter::defaultCenter().removeObserver(token);
        NotificationCenter::defaultCenter().removeObserver(otherToken);

        QCOMPARE(field.text(), shown);
        QCOMPARE(delegate.offered, choice);
        QCOMPARE(other, 0);
        if (announced == -1) {
            QCOMPARE(notes, 0);
        } else if (announced == -2) {
            QCOMPARE(notes, 1);
            QVERIFY(!got.has_value());
        } else {
            QCOMPARE(notes, 1);
            QVERIFY(got.has_value());
            QCOMPARE(int(got->size()), announced);
            QCOMPARE(got->first().value("clearing"), announcedClearing);
        }
    }
};

ZV_TEST_CLASS(TestClearingSearch)
#include "tst_ClearingSearch.moc"
