// The drawn summaries of the own accounts: where boxes, blocks, separators, arrows and the selection go
// for a binder's accounts infos, the shortening that never cuts the currency, what a point hits, and the
// view's clicks, Ctrl-click, arrow keys, Enter and "all accounts" box off-screen.
#include "TestMain.h"
#include "panes/ZVNBanksAndAccountsSummaries.h"
#include "panes/ui/ZVNBanksAndAccountsSummariesView.h"

#include <QCheckBox>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

namespace {

QVariantMap summariesRow(const QString& name, const QString& iban, bool download, bool inactive = false)
{
    return {{"accountNameAndCurrency", name + QStringLiteral(" | CHF")},
            {"total", QStringLiteral("1'234.50")},
            {"bank", QStringLiteral("Bank")},
            {"account", iban},
            {"wantsDownload", download},
            {"isInactive", inactive},
            {"myAccountName", name}};
}

// Post holds Household (downloads), Savings (downloads, inactive); Bank holds Business (no downloads).
// "Stray" is in no order list and is left out.
QVariantMap summariesInfos()
{
    const QVariantMap post{{"logo", QString()},
                           {"accounts", QVariantList{summariesRow("Savings", "CH02", true, true),
                                                     summariesRow("Household", "CH01", true),
                                                     summariesRow("Stray", "CH09", false)}}};
    const QVariantMap bank{{"logo", QString()}, {"accounts", QVariantList{summariesRow("Business", "", false)}}};
    return {{"all", QVariantMap{{"PostFinance", post}, {"Bank", bank}}},
            {"sortedBanks", QStringList{"PostFinance", "Bank"}},
            {"sortedMyAccountNames", QStringList{"Household", "Savings", "Business"}},
            {"gap", 20},
            {"interLinesSpacing", 14},
            {"heigthForBank", QVariantMap{{"PostFinance", 160}, {"Bank", 100}}},
            {"frameHeightForInfos", 320}};
}

qreal summariesWidth(const QString& text)
{
    return 7 * text.size();
}

ZVNBanksAndAccountsSummaries::Layout summariesLayout(const QString& selection, qreal visible = 200)
{
    return ZVNBanksAndAccountsSummaries::layoutFor(summariesInfos(), 260, visible, selection, QSizeF(16, 16),
                                                   QSizeF(210, 33), summariesWidth);
}

struct SummariesDelegate : ZVNBanksAndAccountsSummariesView::Delegate
{
    QVariantMap infos = summariesInfos();
    QStringList clicked;
    QStringList arrows;
    QVariantMap accountsInfos() const override { return infos; }
    void userClickedAccount(const QString& account) override { clicked << account; }
    void userClickedUpdateArrowForAccount(const QString& account) override { arrows << account; }
};

} // namespace

class BanksAndAccountsSummaries : public QObject
{
    Q_OBJECT

private slots:
    void boxesBlocksAndArrows()
    {
        const auto layout = summariesLayout(QStringLiteral("CH01"));
        QCOMPARE(layout.boxes.size(), 2);
        QCOMPARE(layout.boxes.at(0).bank, QStringLiteral("PostFinance"));
        const auto& post = layout.boxes.at(0);
        // Blocks in the binder's order; the unlisted account is left out.
        QCOMPARE(post.accounts.size(), 2);
        QCOMPARE(post.accounts.at(0).myAccountName, QStringLiteral("Household"));
        QCOMPARE(post.accounts.at(1).myAccountName, QStringLiteral("Savings"));
        // One separator between two accounts of a bank, none for a bank of one.
        QCOMPARE(post.accounts.at(0).separatorAbove, -1.0);
        QVERIFY(post.accounts.at(1).separatorAbove > post.accounts.at(0).line3Bottom);
        QCOMPARE(layout.boxes.at(1).accounts.at(0).separatorAbove, -1.0);
        // Only an active account that downloads gets an arrow.
        QVERIFY(post.accounts.at(0).hasArrow);
        QVERIFY(!post.accounts.at(1).hasArrow);
        QVERIFY(post.accounts.at(1).arrowRect.isEmpty());
        QVERIFY(!layout.boxes.at(1).accounts.at(0).hasArrow);
        // The Part's geometry: box at gap/2, logo centred a gap down, lines 14 points apart, blocks 76.
        QCOMPARE(post.rect.topLeft(), QPointF(10, 10));
        QCOMPARE(post.rect.width(), 240.0);
        QCOMPARE(post.logoRect.left(), 25.0);
        QCOMPARE(post.accounts.at(0).line1Bottom, 20 + 33 + 20 + 28.0);
        QCOMPARE(post.accounts.at(1).line1Bottom - post.accounts.at(0).line1Bottom, 76.0);
        QCOMPARE(post.accounts.at(0).arrowRect.right(), layout.rightMargin - 3);
        // Each box holds its blocks; boxes do not overlap.
        QVERIFY(post.rect.contains(post.accounts.at(1).selectionRect));
        QVERIFY(layout.boxes.at(1).rect.top() > post.rect.bottom());
        // The selection by IBAN; an account without IBAN answers to its name.
        QVERIFY(post.accounts.at(0).selected);
        QVERIFY(!post.accounts.at(1).selected);
        QCOMPARE(layout.boxes.at(1).accounts.at(0).iban, QStringLiteral("Business"));
        QVERIFY(layout.height >= 320);
    }

    void allSelectsEveryBlockAndNoneSelectsNothing()
    {
        for (const auto& [selection, selected] :
             std::initializer_list<std::pair<QString, int>>{{"all", 3}, {"", 0}, {"CH02", 1}}) {
            int count = 0;
            for (const auto& box : summariesLayout(selection).boxes)
                for (const auto& block : box.accounts)
                    count += block.selected;
            QCOMPARE(count, selected);
        }
    }

    void noAccountsTakeTheVisibleHeight()
    {
        const auto layout = ZVNBanksAndAccountsSummaries::layoutFor({}, 260, 480, QString(), QSizeF(16, 16),
                                                                    QSizeF(210, 33), summariesWidth);
        QVERIFY(layout.boxes.isEmpty());
        QCOMPARE(layout.height, 480.0);
    }

    void hitsAndClicks()
    {
        const auto layout = summariesLayout(QStringLiteral("CH01"));
        const auto& household = layout.boxes.at(0).accounts.at(0);
        QCOMPARE(ZVNBanksAndAccountsSummaries::accountForLocation(layout, household.selectionRect.center()),
                 QStringLiteral("CH01"));
        QVERIFY(ZVNBanksAndAccountsSummaries::accountForLocation(layout, QPointF(2, 2)).isNull());
        QVERIFY(ZVNBanksAndAccountsSummaries::isInsideArrow(layout, household.arrowRect.center()));
        QVERIFY(!ZVNBanksAndAccountsSummaries::isInsideArrow(
            layout, layout.boxes.at(0).accounts.at(1).selectionRect.bottomRight() - QPointF(6, 4)));
        QCOMPARE(ZVNBanksAndAccountsSummaries::selectionAfterClick("CH01", "CH01", true), QString());
        QCOMPARE(ZVNBanksAndAccountsSummaries::selectionAfterClick("CH01", "CH01", false), QStringLiteral("CH01"));
        QCOMPARE(ZVNBanksAndAccountsSummaries::selectionAfterClick("CH01", "CH02", true), QStringLiteral("CH02"));
    }

    void shorteningKeepsTheCurrency_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << "Rent | CHF" << 140.0 << "Rent | CHF";
        // 7 points a character, total "1'234.50" (8): 20 characters in all.
        QTest::newRow("cut to fit") << "Household account | CHF" << 140.0 << "House… | CHF";
        QTest::newRow("no name left, currency whole") << "Household | CHF" << 40.0 << "… | CHF";
        QTest::newRow("no separator, unchanged") << "Household account" << 40.0 << "Household account";
    }
    void shorteningKeepsTheCurrency()
    {
        QFETCH(QString, name);
        QFETCH(qreal, width);
        QFETCH(QString, shown);
        QCOMPARE(ZVNBanksAndAccountsSummaries::correctedAccNameWithTotalLineWidth(name, "1'234.50", width,
                                                                                  summariesWidth),
                 shown);
    }

    void viewClicksKeysAndTheAllBox()
    {
        SummariesDelegate delegate;
        ZVNBanksAndAccountsSummariesViewController controller;
        controller.resize(300, 500);
        controller.setDelegate(&delegate);
        controller.show();
        QVERIFY(QTest::qWaitForWindowExposed(&controller));
        ZVNBanksAndAccountsSummariesView* view = controller.view();
        QTRY_COMPARE(view->layout().boxes.size(), 2);
        const auto block = [view](int box, int account) {
            return view->layout().boxes.at(box).accounts.at(account);
        };

        QTest::mouseClick(view, Qt::LeftButton, {}, block(0, 1).selectionRect.center().toPoint());
        QCOMPARE(view->selectedAccount(), QStringLiteral("CH02"));
        QTRY_COMPARE(delegate.clicked, QStringList{"CH02"});
        // A plain click on the selected account keeps it and tells the delegate again; Ctrl-click clears.
        QTest::mouseClick(view, Qt::LeftButton, {}, block(0, 1).selectionRect.center().toPoint());
        QTRY_COMPARE(delegate.clicked.size(), 2);
        QCOMPARE(view->selectedAccount(), QStringLiteral("CH02"));
        QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, block(0, 1).selectionRect.center().toPoint());
        QCOMPARE(view->selectedAccount(), QString());
        // The arrow fetches, it does not choose.
        QTest::mouseClick(view, Qt::LeftButton, {}, block(0, 0).arrowRect.center().toPoint());
        QTRY_COMPARE(delegate.arrows, QStringList{"CH01"});
        QCOMPARE(delegate.clicked.size(), 3);
        // Down and Enter walk the blocks in their drawn order.
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->selectedAccount(), QStringLiteral("CH02"));
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(view->selectedAccount(), QStringLiteral("Business"));
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_COMPARE(delegate.clicked.last(), QStringLiteral("Business"));
        // The box: every account, then the first one.
        controller.allAccountsBox()->click();
        QCOMPARE(view->selectedAccount(), QStringLiteral("all"));
        QTRY_COMPARE(delegate.clicked.last(), QStringLiteral("all"));
        controller.allAccountsBox()->click();
        QCOMPARE(view->selectedAccount(), QStringLiteral("CH01"));
        QTRY_COMPARE(delegate.clicked.last(), QStringLiteral("CH01"));
        // Selecting "all" from outside ticks the box.
        controller.selectMyAccount(QStringLiteral("all"));
        QVERIFY(controller.allAccountsBox()->isChecked());
    }
};

ZV_TEST_CLASS(BanksAndAccountsSummaries)
#include "tst_BanksAndAccountsSummaries.moc"
