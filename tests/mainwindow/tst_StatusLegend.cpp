// The legend of the status icons (its layout from the widths of its texts, its image as the tooltip of the
// current payments' status column header), the status tooltip (its colours by type, its size from the
// wrapped text) shown over the status icon of an archived payment the bank answered with reasons and not
// over another, in the real window off-screen.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNDonePaymentsList.h"
#include "mainwindow/ui/ZVNIsoTooltip.h"
#include "mainwindow/ui/ZVNStatusLegendView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentQRMANUAL.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

// Tests sizes, positions and colours as plain calculations first, then sends help events to a
// shown main window and checks which tooltips appear. Qt Test runs each private slot on its own,
// and the class has no fields, so no slot depends on what another left behind. The last slot is
// one long sequence instead: its payments must be in the document before the window gets it, and
// its checks for hidden tooltips rely on the events sent before them.
class StatusLegend : public QObject
{
    Q_OBJECT

private slots:
    void layout()
    {
        // The title is 100 wide, the three labels 60, 50 and 70. Each label starts 20 right of its
        // icon and the next icon 16 after the label's end: 242 + 60 + 16 = 318, then 338 + 50 + 16
        // = 404. In the total width, 180 is the sum of the three labels.
        const auto at = ZVNStatusLegendView::layoutForWidths(100, 60, 50, 70);
        QCOMPARE(at.incompleteIconX, 222.0);
        QCOMPARE(at.incompleteLabelX, 242.0);
        QCOMPARE(at.completeIconX, 318.0);
        QCOMPARE(at.completeLabelX, 338.0);
        QCOMPARE(at.exportableIconX, 404.0);
        QCOMPARE(at.exportableLabelX, 424.0);
        QCOMPARE(at.width, 180.0 + 100 + 367);
        // The first icon stands at 222 whatever the title's width.
        QCOMPARE(ZVNStatusLegendView::layoutForWidths(400, 60, 50, 70).incompleteIconX, 222.0);

        ZVNStatusLegendView legend;
        QCOMPARE(legend.frameRect().height(), 16);
        const QImage image = legend.image();
        // The image is measured in device pixels, so its size is divided by the pixel ratio before
        // it is compared with the frame.
        QCOMPARE(image.size() / image.devicePixelRatio(), legend.frameRect().size());
        QVERIFY(!image.isNull());
    }

    void tooltipColours_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QColor>("colour");
        // QColor compares its 16-bit components exactly, so the expected colours are built from
        // fractions: 0.75 is stored as 49151, while the 8-bit value 191 would be stored as 49087.
        const QColor amber = QColor::fromRgbF(1.0f, 0.75f, 0.04f);
        const QColor red = QColor::fromRgbF(1.0f, 0.44f, 0.27f);
        // Types 0, 1 and 5 lie on both sides of the coloured range 2 to 4 and fall back to white.
        QTest::newRow("0") << 0 << QColor(Qt::white);
        QTest::newRow("1") << 1 << QColor(Qt::white);
        QTest::newRow("2") << 2 << amber;
        QTest::newRow("3") << 3 << amber;
        QTest::newRow("4") << 4 << red;
        QTest::newRow("5") << 5 << QColor(Qt::white);
    }
    void tooltipColours()
    {
        QFETCH(int, type);
        QFETCH(QColor, colour);
        QCOMPARE(ZVNIsoTooltip::colorForType(type), colour);
    }

    // A text longer than 300 points wraps: the window is as wide as its widest line and as high as the
    // wrapped text, rounded up; a null text is 0 by 0.
    void tooltipSize()
    {
        // Only the top left corner of the given rectangle survives; its 10 by 10 size is replaced.
        QCOMPARE(ZVNIsoTooltip::contentRectWithStringRect(QString(), QRect(5, 6, 10, 10)), QRect(5, 6, 0, 0));
        const QRect shortText =
            ZVNIsoTooltip::contentRectWithStringRect(QStringLiteral("AC04"), QRect(5, 6, 1, 1));
        QCOMPARE(shortText.topLeft(), QPoint(5, 6));
        const QFontMetricsF metrics(ZVNIsoTooltip::tooltipFont());
        // The expected width is measured with the tooltip's own font, as it varies between
        // machines, and rounded up because truncating would cut off the last fraction of a point.
        QCOMPARE(shortText.width(), int(std::ceil(metrics.horizontalAdvance(QStringLiteral("AC04")))));
        const QString longText =
            QStringLiteral("The account of the beneficiary was closed by its bank. ").repeated(4);
        const QRect wrapped = ZVNIsoTooltip::contentRectWithStringRect(longText, QRect());
        QVERIFY(wrapped.width() <= ZVNIsoTooltip::wrapWidth);
        // Truncating the line height keeps this a lower bound: at 14.6 a line, three lines need
        // 42, not 43.8.
        QVERIFY(wrapped.height() >= 3 * int(metrics.height()));
    }

    // In the window: the legend as the tooltip of the status header of the current payments (not of another
    // header), and the reasons over the status icon of an archived payment that has them (not of another).
    void inTheWindow()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        PaymentList payments;
        for (const char* name : {"Refused", "Paid", "Open"}) {
            auto payment = Entry::create<PaymentQRMANUAL>();
            payment->setBeneficiary(QString::fromLatin1(name));
            // Order number 0 keeps "Open" out of the archive, which leaves the two rows expected
            // there. Wrapping the names compares their characters, where comparing the bare
            // pointers would not.
            payment->setOrderNumber(QLatin1String(name) == QLatin1String("Open") ? 0 : 1);
            payment->setDate(QDateTime(QDate(2024, 3, 1), QTime(12, 0)));
            payment->setAmount(Decimal(int64_t(10)));
            payments << payment;
        }
        payments[0]->setIsoReasons(
            QVariantList{QVariantMap{{QStringLiteral("additionalInfo"), QStringLiteral("Account closed")}}});
        document.zvnData().setAllPayments(payments);
        ZVNWindowController& controller = *window->controller();
        controller.setDocument(&document);
        controller.interfacePersistence().yearOrOtherButtonClicked("all", "all", "all");
        window->resize(1200, 800);
        window->show();
        // Positions and visibility are read from here on, so the window has to be on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        auto* current = qobject_cast<PaymentsTableView*>(controller.currentPaymentsVC());
        QHeaderView* header = current->tableView()->horizontalHeader();
        // Sends the help event directly, without the hover delay, so its effect can be checked on
        // the next line.
        const auto helpAt = [](QWidget* target, const QPoint& position) {
            QHelpEvent help(QEvent::ToolTip, position, target->mapToGlobal(position));
            QApplication::sendEvent(target, &help);
        };
        const int statusColumn = current->model()->columnOfIdentifier(QStringLiteral("status"));
        const int amountColumn = current->model()->columnOfIdentifier(QStringLiteral("amount"));
        QVERIFY(statusColumn >= 0 && amountColumn >= 0);
        const auto sectionCentre = [header](int column) {
            return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                          header->height() / 2);
        };
        helpAt(header->viewport(), sectionCentre(statusColumn));
        auto* legend = header->viewport()->findChild<QLabel*>(QStringLiteral("statusLegendLabel"));
        QVERIFY(legend);
        QVERIFY(legend->isVisible());
        QVERIFY(!legend->pixmap().isNull());
        helpAt(header->viewport(), sectionCentre(amountColumn));
        QVERIFY(!legend->isVisible());

        QVERIFY(controller.tabsController().selectTabWithIdentifier(QStringLiteral("donePayments")));
        auto* done = qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
        ZVNTableView* table = done->tableView();
        const int doneStatus = done->model()->columnOfIdentifier(QStringLiteral("status"));
        const auto cellCentre = [table](int row, int column) {
            return QPoint(table->columnViewportPosition(column) + table->columnWidth(column) / 2,
                          table->rowViewportPosition(row) + table->rowHeight(row) / 2);
        };
        QCOMPARE(done->model()->rowCount(), 2);
        // Rows are asked from the model, since the table's order need not be that of the list.
        const int refused = done->model()->rowOfPayment(payments[0].get());
        const int paid = done->model()->rowOfPayment(payments[1].get());
        helpAt(table->viewport(), cellCentre(paid, doneStatus));
        // No tooltip exists yet, so the result is null. After the refused payment has shown one,
        // the same object is expected to be hidden instead.
        QVERIFY(!ZVNDonePaymentsList::tooltipOf(controller));
        helpAt(table->viewport(), cellCentre(refused, doneStatus));
        ZVNIsoTooltip* tooltip = ZVNDonePaymentsList::tooltipOf(controller);
        QVERIFY(tooltip);
        QVERIFY(tooltip->isVisible());
        QCOMPARE(tooltip->text(), QStringLiteral("Account closed"));
        // Type 4 is the one drawn in red.
        QCOMPARE(tooltip->type(), 4);
        helpAt(table->viewport(), cellCentre(paid, doneStatus));
        QVERIFY(!tooltip->isVisible());
        // The document is declared after the window and so destroyed before it; the controller has
        // to let go of it first.
        controller.setDocument(nullptr);
    }
};

ZV_TEST_CLASS(StatusLegend)
#include "tst_StatusLegend.moc"
