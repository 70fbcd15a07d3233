// The beneficiaries manager window off-screen: the groups rows and the painted rows, fields made only for
// the current row, an edit stored from its field, and a new list name carried over to the orders
// through the propagation sheet.
#include "PanesTestSupport.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNRecurrenceManager.h"
#include "model/BenGroup.h"
#include "panes/ui/ZVNBeneficiariesManagerWindow.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

using namespace panestest;

class BeneficiariesManagerWindow : public QObject
{
    Q_OBJECT

private slots:
    void editsInPlaceAndPropagates()
    {
        ZVNData data;
        for (int index = 0; index < 200; ++index)
            data.addToBeneficiaries(beneficiary(
                QStringLiteral("PaymentCH"), QStringLiteral("Ben %1").arg(index, 3, 10, QLatin1Char('0'))));
        auto rent = beneficiary(QStringLiteral("PaymentCH"), QStringLiteral("Anna"),
                                {{QStringLiteral("benName"), QStringLiteral("Anna AG")}});
        data.addToBeneficiaries(rent);
        data.setAllPayments({beneficiary(QStringLiteral("PaymentCH"), QStringLiteral("Anna"))});
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Home"));
        data.addBenGroup(group);
        data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Anna")),
                                         QStringLiteral("Home"));

        ZVNBeneficiariesManagerWindow window([&] { return &data; });
        window.openWithSelection({{QStringLiteral("groups"), QStringList{QStringLiteral("Home")}}});
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.groupsTable()->count(), 3);
        QCOMPARE(window.groupsTable()->item(2)->text(), QStringLiteral("Home"));
        QVERIFY(window.groupsTable()->item(2)->isSelected());
        QCOMPARE(window.beneficiariesTable()->model()->rowCount(), 1);
        QCOMPARE(window.beneficiariesTable()->rowHeight(0), 160);

        // All groups: 201 rows, and fields only for the row being edited.
        window.groupsTable()->clearSelection();
        window.groupsTable()->item(0)->setSelected(true);
        QCOMPARE(window.beneficiariesTable()->model()->rowCount(), 201);
        QVERIFY(window.rowFields().isEmpty());
        window.beneficiariesTable()->setCurrentIndex(window.beneficiariesTable()->model()->index(0, 0));
        const auto fields = window.rowFields();
        QVERIFY(!fields.isEmpty());
        QVERIFY(fields.size() < 40);
        const QString screenshots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (!screenshots.isEmpty())
            window.grab().save(QDir(screenshots).filePath(QStringLiteral("beneficiaries-manager.png")));
        QCOMPARE(window.findChildren<QLineEdit*>().size() - 1,
                 int(std::count_if(fields.begin(), fields.end(),
                                   [](QWidget* w) { return qobject_cast<QLineEdit*>(w) != nullptr; })));

        auto* street = window.findChild<QLineEdit*>(QStringLiteral("tag26"));
        QVERIFY(street);
        street->setText(QStringLiteral("Thun"));
        street->setModified(true);
        emit street->editingFinished();
        QCOMPARE(data.beneficiaryWithName(QStringLiteral("Anna"))->benCity(), QStringLiteral("Thun"));

        auto* listName = window.findChild<QLineEdit*>(QStringLiteral("tag28"));
        QVERIFY(listName);
        listName->setText(QStringLiteral("Anna Muster"));
        listName->setModified(true);
        emit listName->editingFinished();
        auto* sheet = window.findChild<QDialog*>(QStringLiteral("propagateSheet"));
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        if (!screenshots.isEmpty())
            sheet->grab().save(QDir(screenshots).filePath(QStringLiteral("beneficiaries-propagation-sheet.png")));
        sheet->findChild<QPushButton*>(QStringLiteral("propagateButton"))->click();
        QVERIFY(data.beneficiaryWithName(QStringLiteral("Anna Muster")));
        QVERIFY(!data.beneficiaryWithName(QStringLiteral("Anna")));
        QCOMPARE(data.allPaymentsWithBeneficiary(QStringLiteral("Anna Muster")).size(), 1);
        QCOMPARE(data.groupNamesForBeneficiary(QStringLiteral("Anna Muster")),
                 QStringList{QStringLiteral("Home")});
        window.close();
    }

    // A list name typed over with the name of a beneficiary the selected group does not hold: the merge
    // sheet comes up for the two; Cancel changes nothing and the field shows the stored name again; the
    // next time OK merges, and the orders follow the kept name.
    void listNameEditedIntoAnotherMergesOrComesBack()
    {
        ZVNData data;
        for (const QString name : {"Anna", "Bruno"})
            data.addToBeneficiaries(beneficiary(QStringLiteral("PaymentCH"), name,
                                                {{QStringLiteral("benName"), name + QStringLiteral(" AG")}}));
        data.setAllPayments({beneficiary(QStringLiteral("PaymentCH"), QStringLiteral("Anna")),
                             beneficiary(QStringLiteral("PaymentCH"), QStringLiteral("Bruno"))});
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Home"));
        data.addBenGroup(group);
        data.moveBeneficiaryIntoBenGroup(data.beneficiaryWithName(QStringLiteral("Anna")),
                                         QStringLiteral("Home"));
        ZVNBeneficiariesManagerWindow window([&] { return &data; });
        window.openWithSelection({{QStringLiteral("groups"), QStringList{QStringLiteral("Home")}}});
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* table = window.beneficiariesTable();
        QCOMPARE(table->model()->rowCount(), 1);

        const auto typeListName = [&](const QString& name) {
            auto* field = window.findChild<QLineEdit*>(QStringLiteral("tag28"));
            QVERIFY(field);
            field->setText(name);
            field->setModified(true);
            emit field->editingFinished();
        };
        const auto mergeSheet = [&window]() -> QDialog* {
            QDialog* sheet = nullptr;
            (void)QTest::qWaitFor([&] {
                sheet = window.findChild<QDialog*>(QStringLiteral("mergeSheet"));
                return sheet && sheet->isVisible();
            });
            return sheet && sheet->isVisible() ? sheet : nullptr;
        };

        table->setCurrentIndex(table->model()->index(0, 0));
        typeListName(QStringLiteral("Bruno"));
        QDialog* sheet = mergeSheet();
        QVERIFY(sheet);
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(table->selectionModel()->selectedRows().size(), 2);
        QCOMPARE(sheet->findChild<QComboBox*>(QStringLiteral("mergePopup"))->count(), 2);
        sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        QTRY_VERIFY(!window.findChild<QDialog*>(QStringLiteral("mergeSheet")));
        QCOMPARE(data.allBeneficiariesNames(), (QStringList{"Anna", "Bruno"}));
        QCOMPARE(data.allPaymentsWithBeneficiary(QStringLiteral("Anna")).size(), 1);
        auto* field = window.findChild<QLineEdit*>(QStringLiteral("tag28"));
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("Anna"));
        QCOMPARE(table->currentIndex().row(), 0);

        typeListName(QStringLiteral("Bruno"));
        sheet = mergeSheet();
        QVERIFY(sheet);
        sheet->findChild<QComboBox*>(QStringLiteral("mergePopup"))->setCurrentText(QStringLiteral("Bruno"));
        sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QCOMPARE(data.allBeneficiariesNames(), QStringList{"Bruno"});
        QCOMPARE(data.allPaymentsWithBeneficiary(QStringLiteral("Bruno")).size(), 2);
        window.close();
    }

    // Rows clicked one after the other as a user does, with a recurrence chosen on the way: every click
    // makes the new row's fields while the view lets go of the former row's, and the view goes on laying
    // out its cells (it kept freed fields once, and the next layout crashed).
    void clickingRowsAndRecurrenceKeepsTheFieldsAlive()
    {
        ZVNData data;
        for (const QString name : {"Anna", "Bruno", "Carla"})
            data.addToBeneficiaries(beneficiary(QStringLiteral("PaymentCH"), name,
                                                {{QStringLiteral("benName"), name + QStringLiteral(" AG")}}));
        ZVNBeneficiariesManagerWindow window([&] { return &data; });
        window.resize(1400, 800);
        window.openWithSelection({});
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* table = window.beneficiariesTable();
        QCOMPARE(table->model()->rowCount(), 3);
        const auto clickRow = [&](int row) {
            // Beside the fields of the current row: on the row's type column, low in the cell.
            const QRect cell = table->visualRect(table->model()->index(row, 0));
            QVERIFY(cell.isValid());
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.center().x(), cell.bottom() - 4));
            QTRY_COMPARE(table->currentIndex().row(), row);
            QVERIFY(!window.rowFields().isEmpty());
            // Let the view lay its cells out again, as it does after every change of its index widgets.
            table->scrollTo(table->model()->index(row, 0));
            QCoreApplication::processEvents();
        };
        for (int row : {0, 1, 2, 0})
            clickRow(row);
        auto* monthly = window.findChild<QRadioButton*>(QStringLiteral("tag42"));
        QVERIFY(monthly);
        // Chosen from the keyboard: the tall cell's lower part may lie under the next row.
        monthly->setFocus();
        QTest::keyClick(monthly, Qt::Key_Space);
        QTRY_VERIFY(window.findChild<QRadioButton*>(QStringLiteral("tag42")) &&
                    window.findChild<QRadioButton*>(QStringLiteral("tag42")) != monthly);
        const auto recurring = window.manager().beneficiaryAtRow(table->currentIndex().row());
        QVERIFY(recurring);
        QCOMPARE(data.recurrenceManager()->recurrenceTypeForPayment(*recurring), int(ZVNRecurrenceManager::monthly));
        for (int row : {1, 2})
            clickRow(row);
        // Only the current row has fields, and they are the view's.
        const auto fields = window.rowFields();
        QVERIFY(!fields.isEmpty());
        for (QWidget* field : fields)
            QVERIFY(table->viewport()->isAncestorOf(field));
        window.close();
    }
};

ZV_TEST_CLASS(BeneficiariesManagerWindow)
#include "tst_BeneficiariesManagerWindow.moc"
