// The drawn filter bars: the year, quarter and currency bar (items, folding of the oldest years, geometry
// with its separators, selection in canonical values, the overflow menu, the quarters of French and Italian,
// reports held back while a binder opens) and the due-date bar (hit test, hover, ranges). Headless over the
// models, then once through the views with real mouse events (the y axis flipped).
#include "TestMain.h"
#include "mainwindow/ZVNButtonsBar.h"
#include "mainwindow/ZVNButtonsBarInput.h"
#include "mainwindow/ui/ZVNButtonsBarInputView.h"
#include "mainwindow/ui/ZVNButtonsBarView.h"
#include "platform/NotificationCenter.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

QStringList buttonsBarTypes(const ZVNButtonsBar& bar)
{
    QStringList types;
    for (const ZVNButtonsBar::Item& item : bar.buttons())
        types << item.type;
    return types;
}

QStringList buttonsBarTitles(const ZVNButtonsBar& bar, const QString& type)
{
    QStringList titles;
    for (const ZVNButtonsBar::Item& item : bar.buttons())
        if (item.type == type)
            titles << item.title;
    return titles;
}

QList<int> buttonsBarSelected(const ZVNButtonsBar& bar)
{
    QList<int> indexes;
    for (const ZVNButtonsBar::Item& item : bar.buttons())
        if (item.selected)
            indexes << item.index;
    return indexes;
}

QStringList buttonsBarYearsRange(int from, int to)
{
    QStringList years;
    for (int year = from; year <= to; ++year)
        years << QString::number(year);
    return years;
}

QStringList buttonsBarNewestFirst(QStringList years)
{
    std::reverse(years.begin(), years.end());
    return years;
}

// The centre of an item in the bar's own coordinates.
QPointF buttonsBarCentre(const ZVNButtonsBar& bar, int index)
{
    return bar.rectOfButton(bar.buttons().at(index)).center();
}

void buttonsBarPostOpening(bool opening)
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNShouldSetDocumentIsOpeningNotification"),
                                             nullptr, {{QStringLiteral("value"), opening}});
    QCoreApplication::processEvents();
}

} // namespace

class ButtonsBars : public QObject
{
    Q_OBJECT

private slots:
    void init() { buttonsBarPostOpening(false); }

    void emptyBarShowsEverythingButtons()
    {
        ZVNButtonsBar bar;
        bar.setLanguageName(QStringLiteral("english"));
        bar.setWidth(552);
        bar.setYearsCurrenciesConfig({}, {}, 3);
        QCOMPARE(buttonsBarTypes(bar), (QStringList{"year", "separator", "quarter", "quarter", "quarter",
                                                    "quarter", "quarter", "separator", "currency"}));
        QCOMPARE(buttonsBarTitles(bar, "quarter").mid(1), (QStringList{"Q1", "Q2", "Q3", "Q4"}));
        QCOMPARE(buttonsBarSelected(bar), (QList<int>{0, 2, 8}));
        QCOMPARE(bar.overFlowItemsNeeded(), 0);
        // The last button ends 20 points before the width needed.
        QCOMPARE(bar.rectOfButton(bar.buttons().at(8)), QRectF(482, 5, 50, 15));
    }

    void folding_data()
    {
        QTest::addColumn<QStringList>("years");
        QTest::addColumn<QStringList>("currencies");
        QTest::addColumn<int>("config");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("needed");
        QTest::addColumn<QStringList>("menu");       // the overflow button's, newest first; empty: none
        QTest::addColumn<QStringList>("shownYears"); // year buttons after "everything" and the overflow
        const QStringList tenYears = buttonsBarYearsRange(2015, 2024);
        // 750 + 120 + 452 = 1322 points needed in 600: 11 more than fit, all ten years folded.
        QTest::newRow("1322 in 600") << tenYears << QStringList{"CHF"} << 3 << 600.0 << 11
                                     << buttonsBarNewestFirst(tenYears) << QStringList();
        QTest::newRow("exactly wide enough")
            << tenYears << QStringList{"CHF"} << 3 << 1322.0 << 0 << QStringList() << tenYears;
        QTest::newRow("one point short") << tenYears << QStringList{"CHF"} << 3 << 1321.0 << 1
                                         << QStringList{"2016", "2015"} << buttonsBarYearsRange(2017, 2024);
        // Years and quarters: 50 * 4 + 60 + 411 = 671 in 500: 3 more, all three folded.
        QTest::newRow("statements") << buttonsBarYearsRange(2022, 2024) << QStringList() << 2 << 500.0 << 3
                                    << QStringList{"2024", "2023", "2022"} << QStringList();
        // Years and currencies: 50 * 3 + 40 + 50 * 3 + 40 + 81 = 461 in 400: 1 more, two folded.
        QTest::newRow("years and currencies") << QStringList{"2023", "2024"} << QStringList{"CHF", "EUR"} << 1
                                              << 400.0 << 1 << QStringList{"2024", "2023"} << QStringList();
        // Nothing to fold: no overflow button, however narrow the bar.
        QTest::newRow("no years, narrow")
            << QStringList() << QStringList() << 3 << 300.0 << 4 << QStringList() << QStringList();
    }
    void folding()
    {
        QFETCH(QStringList, years);
        QFETCH(QStringList, currencies);
        QFETCH(int, config);
        QFETCH(double, width);
        QFETCH(int, needed);
        QFETCH(QStringList, menu);
        QFETCH(QStringList, shownYears);
        ZVNButtonsBar bar;
        bar.setYearsCurrenciesConfig(years, currencies, config);
        bar.setWidth(width);
        QCOMPARE(bar.overFlowItemsNeeded(), needed);
        const QStringList overflow = buttonsBarTitles(bar, "overFlow");
        if (menu.isEmpty()) {
            QVERIFY(overflow.isEmpty());
        } else {
            QCOMPARE(bar.buttons().at(1).type, QStringLiteral("overFlow"));
            QCOMPARE(overflow, QStringList{menu.first()});
            QCOMPARE(bar.buttons().at(1).menu, menu);
        }
        QCOMPARE(buttonsBarTitles(bar, "year").mid(1), shownYears);
    }

    // At its narrowest width every group shows whole: the last quarter or currency is not cut off, however
    // many years and currencies fold away.
    void narrowestWidthShowsEveryGroup_data()
    {
        QTest::addColumn<QStringList>("years");
        QTest::addColumn<QStringList>("currencies");
        QTest::addColumn<int>("config");
        QTest::addColumn<QString>("lastTitle");
        QTest::newRow("statements, ten years")
            << buttonsBarYearsRange(2015, 2024) << QStringList() << 2 << "Q4";
        QTest::newRow("statements, no year yet") << QStringList() << QStringList() << 2 << "Q4";
        QTest::newRow("archives, many currencies")
            << buttonsBarYearsRange(2019, 2024) << QStringList{"CHF", "EUR", "USD", "GBP"} << 3 << "CHF";
        QTest::newRow("years and one currency")
            << buttonsBarYearsRange(2020, 2024) << QStringList{"EUR"} << 1 << "EUR";
    }
    void narrowestWidthShowsEveryGroup()
    {
        QFETCH(QStringList, years);
        QFETCH(QStringList, currencies);
        QFETCH(int, config);
        QFETCH(QString, lastTitle);
        {
            auto bar = std::make_unique<ZVNButtonsBar>();
            bar->setYearsCurrenciesConfig(years, currencies, config);
            const double narrowest = bar->narrowestWidth();
            bar->setWidth(narrowest);
            QVERIFY(!bar->buttons().isEmpty());
            QCOMPARE(bar->buttons().last().title, lastTitle);
            for (const ZVNButtonsBar::Item& item : bar->buttons())
                QVERIFY2(bar->rectOfButton(item).right() <= narrowest,
                         qPrintable(QStringLiteral("%1 ends at %2 in %3")
                                        .arg(item.title)
                                        .arg(bar->rectOfButton(item).right())
                                        .arg(narrowest)));
        }
    }

    void geometryAndHits_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("index");
        // Years 2023, 2024 and CHF, configuration 3, wide: year 0..2, separator 3, quarters 4..8,
        // separator 9, currencies 10..11.
        QTest::newRow("everything, left edge") << QPointF(20, 5) << 0;
        QTest::newRow("left of it, in the round end") << QPointF(15, 10) << -1;
        QTest::newRow("right edge excluded") << QPointF(70, 10) << -1;
        QTest::newRow("top edge excluded") << QPointF(30, 20) << -1;
        QTest::newRow("2024") << QPointF(160, 10) << 2;
        QTest::newRow("first separator") << QPointF(230, 10) << 3;
        QTest::newRow("beside the separator") << QPointF(231, 10) << -1;
        QTest::newRow("quarters' everything") << QPointF(251, 10) << 4;
        QTest::newRow("Q4") << QPointF(531 + 49, 10) << 8;
        QTest::newRow("second separator") << QPointF(601, 10) << 9;
        QTest::newRow("currencies' everything") << QPointF(622, 10) << 10;
        QTest::newRow("CHF") << QPointF(692, 10) << 11;
    }
    void geometryAndHits()
    {
        QFETCH(QPointF, point);
        QFETCH(int, index);
        ZVNButtonsBar bar;
        bar.setYearsCurrenciesConfig({"2023", "2024"}, {"CHF"}, 3);
        bar.setWidth(1000);
        QCOMPARE(bar.indexForMouseLocation(point), index);
    }

    void clicksReportCanonicalValues()
    {
        ZVNButtonsBar bar;
        bar.setName(QStringLiteral("archives"));
        bar.setLanguageName(QStringLiteral("french"));
        bar.setYearsCurrenciesConfig({"2023", "2024"}, {"CHF", "EUR"}, 3);
        bar.setWidth(1200);
        QSignalSpy reports(&bar, &ZVNButtonsBar::yearOrOtherButtonClickedWithInfo);
        QCOMPARE(buttonsBarTitles(bar, "quarter").mid(1), (QStringList{"T1", "T2", "T3", "T4"}));
        bar.mouseDown(buttonsBarCentre(bar, 2));  // 2024
        bar.mouseDown(buttonsBarCentre(bar, 7));  // T3
        bar.mouseDown(buttonsBarCentre(bar, 12)); // EUR
        QCOMPARE(reports.size(), 3);
        const QVariantMap last = reports.last().first().toMap();
        QCOMPARE(
            last,
            (QVariantMap{{"year", "2024"}, {"quarter", "Q3"}, {"currency", "EUR"}, {"sender", "archives"}}));
        QCOMPARE(bar.selectedQuarter(), QStringLiteral("Q3"));

        // The caller's canonical quarter selects the localized button, and a resize keeps it.
        bar.selectYearCurrencyQuarterSynchronize("2023", "all", "Q1", false);
        QCOMPARE(reports.size(), 3);
        QCOMPARE(buttonsBarSelected(bar), (QList<int>{1, 5, 10}));
        bar.setWidth(700); // both years folded: 2023 is chosen on the overflow button
        QCOMPARE(bar.buttons().at(1).title, QStringLiteral("2023"));
        QCOMPARE(bar.selectedYear(), QStringLiteral("2023"));
        bar.setWidth(1200);
        QCOMPARE(buttonsBarSelected(bar), (QList<int>{1, 5, 10}));
        QCOMPARE(bar.selectedYear(), QStringLiteral("2023"));
        QCOMPARE(bar.selectedCurrency(), QStringLiteral("all"));

        // A year the bar does not offer selects no year button and reports no year.
        bar.selectYearCurrencyQuarterSynchronize("1999", "CHF", "all", true);
        QCOMPARE(bar.selectedYear(), QStringLiteral("all"));
        QCOMPARE(reports.last().first().toMap(),
                 (QVariantMap{{"quarter", "all"}, {"currency", "CHF"}, {"sender", "archives"}}));

        // A separator's column selects it and reports it besides the groups.
        bar.mouseDown(QPointF(bar.rectOfSeparatorAtIndex(3).x(), 10));
        const QVariantMap separator = reports.last().first().toMap();
        QVERIFY(separator.contains("separator"));
        QVERIFY(separator.value("separator").isNull());
        QCOMPARE(separator.value("currency").toString(), QStringLiteral("CHF"));
    }

    // Ten years and five currencies, all three groups: 1602 points wide nothing folds; narrower, the years
    // fold first; once all of them are folded and the bar is still too narrow, the last currencies fold into
    // one button at the group's end, so that no button is cut from 692 points on.
    void currenciesFoldOnceEveryYearIs_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("currencies"); // the currency buttons after "everything"
        QTest::addColumn<QStringList>("menu");       // the currency overflow button's; empty: none
        const QStringList five{"CHF", "EUR", "GBP", "JPY", "USD"};
        QTest::newRow("wide: nothing folds") << 1602.0 << five << QStringList();
        // 120 + 400 + 452 = 972 with every year folded.
        QTest::newRow("every year folded, currencies fit") << 972.0 << five << QStringList();
        // One point short: one button does not fit and the overflow button takes a place, so two fold.
        QTest::newRow("one point short")
            << 971.0 << QStringList{"CHF", "EUR", "GBP"} << QStringList{"JPY", "USD"};
        QTest::newRow("72 short") << 900.0 << QStringList{"CHF", "EUR"} << QStringList{"GBP", "JPY", "USD"};
        QTest::newRow("narrow: every currency folds") << 700.0 << QStringList() << five;
        QTest::newRow("narrowest without a cut") << 692.0 << QStringList() << five;
    }
    void currenciesFoldOnceEveryYearIs()
    {
        QFETCH(double, width);
        QFETCH(QStringList, currencies);
        QFETCH(QStringList, menu);
        ZVNButtonsBar bar;
        bar.setYearsCurrenciesConfig(buttonsBarYearsRange(2015, 2024), {"CHF", "EUR", "GBP", "JPY", "USD"},
                                     3);
        bar.setWidth(width);
        QCOMPARE(buttonsBarTitles(bar, "currency").mid(1), currencies);
        const QStringList overflow = buttonsBarTitles(bar, "currencyOverFlow");
        QCOMPARE(overflow.size(), menu.isEmpty() ? 0 : 1);
        QCOMPARE(bar.currencyOverFlowItemsNeeded(), int(menu.size()));
        if (!menu.isEmpty()) {
            QCOMPARE(overflow.first(), menu.first());
            QCOMPARE(bar.buttons().last().menu, menu);
        }
        // Every button lies inside the bar: nothing is cut at its right end.
        for (const ZVNButtonsBar::Item& item : bar.buttons())
            QVERIFY2(
                bar.rectOfButton(item).right() <= width,
                qPrintable(item.title + QStringLiteral(" ends at %1").arg(bar.rectOfButton(item).right())));
        // The year group is folded first, as far as it goes, whenever a currency is.
        if (!menu.isEmpty())
            QCOMPARE(buttonsBarTitles(bar, "year"), QStringList{ZVNButtonsBar::allTitle()});
    }

    // A folded currency is chosen from its button's menu as a folded year is: reported as the currency,
    // kept across a rebuild (as a plain button once the bar is wide again), and a dismissed menu puts the
    // previous choice back.
    void currencyOverflowChoice()
    {
        ZVNButtonsBar bar;
        bar.setYearsCurrenciesConfig(buttonsBarYearsRange(2015, 2024), {"CHF", "EUR", "GBP", "JPY", "USD"},
                                     3);
        bar.setLanguageName(QStringLiteral("english"));
        bar.setWidth(900);
        bar.selectYearCurrencyQuarterSynchronize("2020", "EUR", "Q2", false);
        QSignalSpy reports(&bar, &ZVNButtonsBar::yearOrOtherButtonClickedWithInfo);
        QSignalSpy menus(&bar, &ZVNButtonsBar::overflowMenuRequested);
        const int overflow = bar.buttons().last().index;

        bar.mouseDown(buttonsBarCentre(bar, overflow));
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.last().first().toStringList(), (QStringList{"GBP", "JPY", "USD"}));
        bar.overflowMenuDismissed();
        QCOMPARE(bar.selectedCurrency(), QStringLiteral("EUR"));
        QCOMPARE(reports.size(), 0);

        bar.mouseDown(buttonsBarCentre(bar, overflow));
        bar.displayChosenOverflowedYear(QStringLiteral("USD"));
        bar.overflowMenuDismissed();
        QCOMPARE(bar.buttons().last().title, QStringLiteral("USD"));
        QCOMPARE(bar.selectedCurrency(), QStringLiteral("USD"));
        QCOMPARE(reports.size(), 1);
        const QVariantMap info = reports.last().first().toMap();
        QCOMPARE(info.value("currency").toString(), QStringLiteral("USD"));
        QCOMPARE(info.value("year").toString(), QStringLiteral("2020"));
        QCOMPARE(info.value("quarter").toString(), QStringLiteral("Q2"));

        bar.setWidth(1602);
        QCOMPARE(bar.selectedCurrency(), QStringLiteral("USD"));
        QVERIFY(buttonsBarTitles(bar, "currencyOverFlow").isEmpty());
        bar.setWidth(700);
        QCOMPARE(bar.selectedCurrency(), QStringLiteral("USD"));
        QCOMPARE(bar.selectedYear(), QStringLiteral("2020"));
    }

    void overflowMenuChoiceAndDismissal()
    {
        ZVNButtonsBar bar;
        bar.setYearsCurrenciesConfig(buttonsBarYearsRange(2015, 2024), {"CHF"}, 3);
        bar.setWidth(1130); // (1322 - 1130) / 70 + 1 = 3 more than fit: four folded, 2018 to 2015
        QCOMPARE(bar.buttons().at(1).menu, (QStringList{"2018", "2017", "2016", "2015"}));
        bar.selectYearCurrencyQuarterSynchronize("2022", "all", "all", false);
        QSignalSpy reports(&bar, &ZVNButtonsBar::yearOrOtherButtonClickedWithInfo);
        QSignalSpy menus(&bar, &ZVNButtonsBar::overflowMenuRequested);

        // Dismissed without a pick: the year the list still shows is selected again, nobody is told.
        bar.mouseDown(buttonsBarCentre(bar, 1));
        QCOMPARE(menus.size(), 1);
        QCOMPARE(bar.selectedYear(), QStringLiteral("2018"));
        bar.overflowMenuDismissed();
        QCOMPARE(bar.selectedYear(), QStringLiteral("2022"));
        QCOMPARE(bar.buttons().at(1).title, QStringLiteral("2018"));
        QVERIFY(!bar.buttons().at(1).selected);
        QCOMPARE(reports.size(), 0);

        // A pick retitles the overflow button, keeps it selected and reports the year.
        bar.mouseDown(buttonsBarCentre(bar, 1));
        bar.displayChosenOverflowedYear(QStringLiteral("2016"));
        bar.overflowMenuDismissed(); // the menu hides after the pick
        QCOMPARE(bar.buttons().at(1).title, QStringLiteral("2016"));
        QVERIFY(bar.buttons().at(1).selected);
        QCOMPARE(bar.selectedYear(), QStringLiteral("2016"));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.last().first().toMap().value("year").toString(), QStringLiteral("2016"));
        // A folded year stays chosen across a rebuild.
        bar.setWidth(bar.width() + 1);
        QCOMPARE(bar.selectedYear(), QStringLiteral("2016"));
    }

    void reportsWaitWhileBinderOpens()
    {
        ZVNButtonsBar bar;
        bar.setYearsCurrenciesConfig({"2024"}, {}, 2);
        bar.setWidth(800);
        ZVNButtonsBarInput input;
        QSignalSpy reports(&bar, &ZVNButtonsBar::yearOrOtherButtonClickedWithInfo);
        QSignalSpy inputReports(&input, &ZVNButtonsBarInput::userClickedDateFilter);
        buttonsBarPostOpening(true);
        bar.mouseDown(buttonsBarCentre(bar, 1));
        input.mouseDown(ZVNButtonsBarInput::rectOfButtonAtIndex(2).center());
        QCOMPARE(bar.selectedYear(), QStringLiteral("2024"));
        QCOMPARE(input.selectedIndex(), 2);
        QCOMPARE(reports.size(), 0);
        QCOMPARE(inputReports.size(), 0);
        buttonsBarPostOpening(false);
        bar.mouseDown(buttonsBarCentre(bar, 0));
        input.mouseDown(ZVNButtonsBarInput::rectOfButtonAtIndex(1).center());
        QCOMPARE(reports.size(), 1);
        QCOMPARE(inputReports.size(), 1);
    }

    void dueDateBar_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("index");
        QTest::newRow("first, left edge") << QPointF(20, 7) << 0;
        QTest::newRow("5 points left, in the round end") << QPointF(15, 14) << -1;
        QTest::newRow("second") << QPointF(190, 14) << 1;
        QTest::newRow("gap after the second") << QPointF(340, 14) << -1;
        QTest::newRow("fourth, last point") << QPointF(679.9, 21.9) << 3;
        QTest::newRow("above") << QPointF(100, 22) << -1;
    }
    void dueDateBar()
    {
        QFETCH(QPointF, point);
        QFETCH(int, index);
        ZVNButtonsBarInput bar;
        bar.setup({"All", "30", "60", "90"}, 2);
        QSignalSpy reports(&bar, &ZVNButtonsBarInput::userClickedDateFilter);
        QCOMPARE(ZVNButtonsBarInput::indexForMouseLocation(point), index);
        bar.mouseDown(point);
        QCOMPARE(bar.selectedIndex(), index < 0 ? 2 : index);
        QCOMPARE(reports.size(), index < 0 ? 0 : 1);
        if (index >= 0)
            QCOMPARE(reports.first().at(1).toString(), ZVNButtonsBarInput::selectorStringAtIndex(index));
    }

    void dueDateBarRangesAndHover()
    {
        ZVNButtonsBarInput bar;
        QSignalSpy reports(&bar, &ZVNButtonsBarInput::userClickedDateFilter);
        // A range from a damaged binder state shows, and reports, all payments.
        bar.setup({}, 7);
        QCOMPARE(bar.selectedIndex(), 0);
        bar.hiliteButtonForRangeType(3);
        bar.hiliteButtonForRangeType(-1);
        QCOMPARE(bar.selectedIndex(), 0);
        QCOMPARE(reports.size(), 0);
        bar.selectRangeType(9);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().first().toInt(), 0);

        bar.mouseEntered(1);
        bar.mouseEntered(2);
        QVERIFY(!bar.buttons().at(1).dark);
        QVERIFY(bar.buttons().at(2).dark);
        bar.mouseExited();
        for (const ZVNButtonsBarInput::Button& button : bar.buttons())
            QVERIFY(!button.dark);
    }

    // The views with real mouse events: the model's y runs up, the view's down.
    void viewsTurnPressesIntoChoices()
    {
        ZVNButtonsBarInputView input;
        input.resize(720, input.height());
        input.show();
        QVERIFY(QTest::qWaitForWindowExposed(&input));
        input.bar().setup({"All", "30", "60", "90"}, 0);
        QSignalSpy dateReports(&input.bar(), &ZVNButtonsBarInput::userClickedDateFilter);
        QTest::mouseClick(&input, Qt::LeftButton, {}, input.centreOfButton(3));
        QCOMPARE(dateReports.size(), 1);
        QCOMPARE(dateReports.first().first().toInt(), 3);
        // Five points from the bottom edge is under the pills (the model's y = 5).
        QTest::mouseClick(&input, Qt::LeftButton, {}, QPoint(100, input.height() - 5));
        QCOMPARE(dateReports.size(), 1);

        ZVNButtonsBarView view;
        view.bar().setYearsCurrenciesConfig(buttonsBarYearsRange(2015, 2024), {"CHF"}, 3);
        view.resize(600, view.height());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.bar().width(), 600.0);
        QSignalSpy reports(&view.bar(), &ZVNButtonsBar::yearOrOtherButtonClickedWithInfo);
        QTest::mouseClick(&view, Qt::LeftButton, {}, view.centreOfItem(1));
        QTRY_VERIFY(view.overflowMenu() && view.overflowMenu()->isVisible());
        QCOMPARE(view.overflowMenu()->actions().size(), 10);
        view.overflowMenu()->actions().at(5)->trigger(); // 2019
        view.overflowMenu()->close();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().first().toMap().value("year").toString(), QStringLiteral("2019"));
        QTRY_VERIFY(!view.overflowMenu());
        QCOMPARE(view.bar().selectedYear(), QStringLiteral("2019"));
        // Widened, the bar unfolds and still shows 2019 chosen.
        view.resize(1400, view.height());
        QVERIFY(view.bar().buttons().at(1).type != QLatin1String("overFlow"));
        QCOMPARE(view.bar().selectedYear(), QStringLiteral("2019"));
    }
};

ZV_TEST_CLASS(ButtonsBars)
#include "tst_ButtonsBars.moc"
