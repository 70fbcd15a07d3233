/*
 * Drives the clearing search sheet and the clearing field off-screen, both over the directory the
 * fixture builds. The sheet test works one search object and one sheet through a chain of
 * openings, so each block starts from the choice and the spy count the block before it left. The
 * field test goes the other way round: it ends an edit by hand and reads the outcome from the
 * notification the field posts.
 */
#include "TestMain.h"
#include "platform/NotificationCenter.h"
#include "slips/ui/WindowClearingController.h"
#include "slips/ui/ZVNClearingField.h"
#include "tst_ClearingFixture.h"

#include <QComboBox>
#include <QDir>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace clearingfixture;

// The clearing search sheet and the clearing field as widgets (off-screen).
class TestClearingSheet : public QObject
{
    Q_OBJECT

    std::unique_ptr<ZVNClearingsManager> m_directory = directory();

private slots:
    void searchChooseAndCancel()
    {
        ZVNClearingSearch search(m_directory.get());
        WindowClearingController sheet(search);
        QCOMPARE(sheet.criterionPopup()->count(), 3);
        QCOMPARE(sheet.criterionPopup()->currentData().toInt(), int(ZVNClearingSearch::ByBankName));
        sheet.open();

        QTest::keyClicks(sheet.input(), "raiff");
        QTest::keyClick(sheet.input(), Qt::Key_Return);
        QCOMPARE(sheet.tableView()->model()->rowCount(), 2);
        QCOMPARE(sheet.tableView()->model()->index(0, 3).data().toString(), QString("Aarau"));
        QCOMPARE(sheet.tableView()->model()->index(0, 1).data(Qt::ToolTipRole).toString(),
                 QString("Raiffeisenbank Aarau"));

        // Choose takes the selected row and ends with 1.
        QSignalSpy finished(&sheet, &QDialog::finished);
        // Row 0 is Aarau, so picking row 1 and getting Basel shows that the selection decides, not
        // the first hit.
        sheet.tableView()->selectRow(1);
        sheet.chooseButton()->click();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 1);
        QCOMPARE(search.chosenClearing().value("city"), QString("Basel"));

        // Reopened on a clearing from a form; no selection: the sheet stays.
        search.searchClearing("762");
        // The search was changed behind the sheet's back; this call brings its text and criterion
        // into the widgets.
        sheet.refreshFromSearch();
        sheet.open();
        QCOMPARE(sheet.input()->text(), QString("762"));
        QCOMPARE(sheet.criterionPopup()->currentData().toInt(), int(ZVNClearingSearch::ByClearing));
        sheet.tableView()->selectionModel()->clearSelection();
        sheet.chooseButton()->click();
        // The spy still counts one ending, so Choose without a selection neither accepted nor
        // rejected.
        QCOMPARE(finished.size(), 1);
        QVERIFY(sheet.isVisible());
        sheet.cancelButton()->click();
        QCOMPARE(finished.size(), 2);
        QCOMPARE(finished.last().first().toInt(), 0);
        // Cancel leaves the earlier choice in the search object, although the search text has
        // changed since.
        QCOMPARE(search.chosenClearing().value("city"), QString("Basel"));

        // By town, with the pop-up.
        sheet.open();
        // The entry is looked up by its stored value, so the test does not depend on the order of
        // the pop-up.
        sheet.criterionPopup()->setCurrentIndex(
            sheet.criterionPopup()->findData(int(ZVNClearingSearch::ByTownAndZip)));
        sheet.input()->setText("bern");
        sheet.searchButton()->click();
        QCOMPARE(sheet.tableView()->model()->rowCount(), 1);
        QCOMPARE(sheet.tableView()->model()->index(0, 0).data().toString(), QString("762"));

        const QString shots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            sheet.criterionPopup()->setCurrentIndex(1);
            sheet.input()->setText("a");
            sheet.searchButton()->click();
            QDir().mkpath(shots);
            sheet.grab().save(shots + "/clearing-search-sheet.png");
        }
        sheet.cancel();
    }

    void fieldTypedAndAnnounced()
    {
        // Declared before the field that is given its address, so it is destroyed after it.
        QLineEdit account;
        ZVNClearingField field(nullptr, m_directory.get());
        field.setBenAccountField(&account);
        field.setDefaultTitle("Clearing");
        QCOMPARE(field.property("zvnTag").toInt(), 15);
        int notes = 0;
        std::optional<ClearingEntries> got;
        const auto token = NotificationCenter::defaultCenter().addObserver(
            ZVNClearingFieldLogic::foundClearingsNotificationName(), &field, nullptr,
            [&](const Notification& note) {
                // Counted apart from the content, because an unknown number is announced too, only
                // without entries.
                ++notes;
                got = ZVNClearingFieldLogic::entriesFromUserInfo(note.userInfo);
            });
        field.setText("700");
        // QLineEdit emits this signal when the user ends an edit, not on setText, so the test
        // emits it itself.
        emit field.editingFinished();
        QCOMPARE(notes, 1);
        QCOMPARE(got->first().value("bankShort"), QString("ZKB"));
        field.setText("4242");
        emit field.editingFinished();
        QCOMPARE(notes, 2);
        QVERIFY(!got.has_value());
        QCOMPARE(field.text(), QString()); // the placeholder shows
        // The callback holds references to notes and got, so it has to go before they leave scope.
        NotificationCenter::defaultCenter().removeObserver(token);
    }
};

ZV_TEST_CLASS(TestClearingSheet)
#include "tst_ClearingSheet.moc"
