/*
 * Models a bar of filter buttons for year, quarter and currency: which buttons exist, where they
 * lie, which are selected and what is reported on a click. New data or a new width rebuilds
 * buttons_ from scratch, folding years and currencies that do not fit into overflow buttons, and
 * then restores the selection by title. The geometry methods derive rectangles from an item's
 * index, which mouseDown uses to find the clicked button. A plain click is reported at once
 * through sendClickToDelegate; a click on an overflow button first asks for a menu and is
 * completed by displayChosenOverflowedYear or undone by overflowMenuDismissed.
 */
#include "mainwindow/ZVNButtonsBar.h"

#include "foundation/ApplicationIdentity.h"
#include "foundation/Localization.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <cmath>

namespace {

const QString buttonsBarYear = QStringLiteral("year");
const QString buttonsBarOverFlow = QStringLiteral("overFlow");
const QString buttonsBarQuarter = QStringLiteral("quarter");
const QString buttonsBarCurrency = QStringLiteral("currency");
const QString buttonsBarCurrencyOverFlow = QStringLiteral("currencyOverFlow");
const QString buttonsBarSeparator = QStringLiteral("separator");
const QString buttonsBarAll = QStringLiteral("all");

bool buttonsBarInGroup(const ZVNButtonsBar::Item& item, const QStringList& group)
{
    return group.contains(item.type);
}

bool buttonsBarIsCurrency(const QString& type)
{
    return type == buttonsBarCurrency || type == buttonsBarCurrencyOverFlow;
}

} // namespace

ZVNButtonsBar::ZVNButtonsBar(QObject* parent) : QObject(parent)
{
    // While this flag is set, sendClickToDelegate reports nothing, although the selection can
    // still change. A notification without "value" reads as false.
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNShouldSetDocumentIsOpeningNotification"), nullptr, this,
        [this](const Notification& notification) {
            documentIsOpening_ = notification.userInfo.value(QStringLiteral("value")).toBool();
        });
}

ZVNButtonsBar::~ZVNButtonsBar() = default;

QString ZVNButtonsBar::languageName() const
{
    // Only a null languageName_ falls back to the interface language; an empty but non-null one is
    // used as it is.
    return languageName_.isNull() ? interfaceLanguageName() : languageName_;
}

void ZVNButtonsBar::setYearsCurrenciesConfig(const QStringList& years, const QStringList& currencies,
                                             int config)
{
    years_ = years;
    currencies_ = currencies;
    config_ = config;
    buildButtons();
    emit needsDisplay();
}

void ZVNButtonsBar::setWidth(double width)
{
    width_ = width;
    buildButtons();
    emit needsDisplay();
}

// --- Titles and values -------------------------------------------------------------------------------------

QString ZVNButtonsBar::allTitle()
{
    return localizedMiscString(QStringLiteral("everything"));
}

QStringList ZVNButtonsBar::allAllTitles()
{
    const QString all = allTitle();
    return {all, all, all};
}

QStringList ZVNButtonsBar::quarters() const
{
    // These are display titles. Whatever is reported or compared goes through
    // quarterForQuarterTitle, which maps them back to "Q1" to "Q4" regardless of language.
    const QString language = languageName();
    if (language == QLatin1String("french") || language == QLatin1String("italian"))
        return {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("T4")};
    return {QStringLiteral("Q1"), QStringLiteral("Q2"), QStringLiteral("Q3"), QStringLiteral("Q4")};
}

QString ZVNButtonsBar::zolVanQuarterTitleWithLocalizedTitle(const QString& title) const
{
    const QString language = languageName();
    if (language != QLatin1String("french") && language != QLatin1String("italian"))
        return title;
    static const QStringList localized{QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"),
                                       QStringLiteral("T4")};
    // "T3" is found at position 2 and gives "Q3". A title outside the list gives a null string,
    // which selectedQuarter turns into "all".
    const qsizetype position = localized.indexOf(title);
    return position < 0 ? QString() : QStringLiteral("Q%1").arg(position + 1);
}

QString ZVNButtonsBar::quarterForQuarterTitle(const QString& title) const
{
    if (title == allTitle() || title == buttonsBarAll)
        return buttonsBarAll;
    return zolVanQuarterTitleWithLocalizedTitle(title);
}

QString ZVNButtonsBar::normalisedTitle(const QString& title)
{
    // Maps a missing choice and the localized "everything" to the same language-independent "all",
    // so the selection code has one value to compare. An empty but non-null title passes through
    // unchanged.
    return title.isNull() || title == allTitle() ? buttonsBarAll : title;
}

QString ZVNButtonsBar::valueOfSelection(const QString& title)
{
    return title.isEmpty() || allAllTitles().contains(title) ? buttonsBarAll : title;
}

QString ZVNButtonsBar::delegateTitleValueOfTitleForType(const QString& title, const QString& type) const
{
    if (!title.isNull() && title == allTitle())
        return buttonsBarAll;
    if (type == buttonsBarQuarter)
        return quarterForQuarterTitle(title);
    return title;
}

bool ZVNButtonsBar::overFlowButtonContainsYear(const Item& item, const QString& year)
{
    // Also used for the currency overflow button. "Everything" has a button of its own in each
    // group, so it is never looked for in a menu.
    if (year.isNull() || year == allTitle() || item.menu.isEmpty())
        return false;
    return item.menu.contains(year);
}

QStringList ZVNButtonsBar::metaTypesOfType(const QString& type)
{
    // An overflow button belongs to the same group as the plain buttons it stands in for, so
    // selecting one deselects the other. A type outside the three groups gives an empty list, and
    // clearing by it changes nothing.
    if (type == buttonsBarYear || type == buttonsBarOverFlow)
        return {buttonsBarYear, buttonsBarOverFlow};
    if (buttonsBarIsCurrency(type))
        return {buttonsBarCurrency, buttonsBarCurrencyOverFlow};
    if (type == buttonsBarQuarter)
        return {type};
    return {};
}

// --- Building ----------------------------------------------------------------------------------------------

void ZVNButtonsBar::addItem(const QString& type, const QString& title, const QStringList& menu)
{
    Item item;
    item.type = type;
    item.title = title;
    // The index equals the item's position in buttons_, and mouseDown relies on that when it uses
    // a hit index as a subscript. Items may therefore only be appended, never inserted or
    // reordered.
    item.index = int(buttons_.size());
    item.menu = menu;
    buttons_ << item;
}

void ZVNButtonsBar::addYearGroup()
{
    addItem(buttonsBarYear, allTitle());
    const int needed = overFlowItemsNeeded();
    qsizetype folded = 0;
    // One more year is folded than the number of places to save, because the overflow button takes
    // a place itself: saving 3 places means folding 4 years into 1 button.
    if (needed > 0)
        folded = std::min<qsizetype>(qsizetype(needed) + 1, years_.size());
    // An overflow button folds at least one year; with none to fold the year group has none.
    if (folded > 0) {
        // The first years of the list are folded, and the menu shows them in reverse. With 2018 to
        // 2023 and 4 folded, the menu reads 2021, 2020, 2019, 2018, the button is titled 2021, and
        // 2022 and 2023 keep their own buttons.
        QStringList menu = years_.mid(0, folded);
        std::reverse(menu.begin(), menu.end());
        addItem(buttonsBarOverFlow, menu.first(), menu);
    }
    for (qsizetype i = folded; i < years_.size(); ++i)
        addItem(buttonsBarYear, years_.at(i));
}

void ZVNButtonsBar::addQuarterGroup()
{
    addItem(buttonsBarSeparator, QString());
    addItem(buttonsBarQuarter, allTitle());
    for (const QString& quarter : quarters())
        addItem(buttonsBarQuarter, quarter);
}

void ZVNButtonsBar::addCurrencyGroup()
{
    addItem(buttonsBarSeparator, QString());
    addItem(buttonsBarCurrency, allTitle());
    // Here the end of the list is folded, in its given order, and the count already allows for the
    // overflow button's own place. With 4 currencies and 3 to fold, one keeps its button and the
    // second becomes the overflow title.
    const qsizetype shown = currencies_.size() - currencyOverFlowItemsNeeded();
    for (qsizetype i = 0; i < shown; ++i)
        addItem(buttonsBarCurrency, currencies_.at(i));
    if (shown < currencies_.size()) {
        const QStringList menu = currencies_.mid(shown);
        addItem(buttonsBarCurrencyOverFlow, menu.first(), menu);
    }
}

void ZVNButtonsBar::buildButtons()
{
    // The selected items are copied before the list is cleared, since selectButtons finds them
    // again by title and not by position. A year that had its own button can thus reappear as the
    // title of the overflow button when the bar gets narrower.
    QList<Item> chosen;
    for (const Item& item : std::as_const(buttons_))
        if (item.selected)
            chosen << item;
    buttons_.clear();
    // A snapshot taken for an open menu describes the old layout, so it is discarded, and a later
    // overflowMenuDismissed then does nothing. Index 1 is where addYearGroup puts the year
    // overflow button when there is one.
    beforeOverflowMenu_.reset();
    openOverflow_ = 1;
    addYearGroup();
    if (config_ == 2 || config_ == 3)
        addQuarterGroup();
    if (config_ != 2)
        addCurrencyGroup();
    selectButtons(chosen);
}

int ZVNButtonsBar::overFlowItemsNeeded() const
{
    const double y = double(years_.size());
    const double c = double(currencies_.size());
    // Each button is 50 wide with a gap of 20, the same 70 step that rectOfButtonAtIndexSeparators
    // uses; the extra button is "everything".
    const double yearsWidth = 50 * (y + 1) + 20 * y;
    const double currenciesWidth = 50 * (c + 1) + 20 * c;
    double needed = 0;
    switch (config_) {
    case 1:
        needed = yearsWidth + currenciesWidth + 81;
        break;
    case 2:
        needed = yearsWidth + 411;
        break;
    case 3:
        needed = yearsWidth + currenciesWidth + 452;
        break;
    default:
        return 0;
    }
    if (needed <= width_)
        return 0;
    // With config_ 2, 6 years and a width of 700, needed is 470 + 411 = 881, and 181 / 70 + 1
    // rounds down to 3. addYearGroup then folds 4 years, which shortens the bar by 210 to 671.
    return int(std::floor((needed - width_) / 70 + 1));
}

int ZVNButtonsBar::currencyOverFlowItemsNeeded() const
{
    const qsizetype c = currencies_.size();
    // A single currency is never folded, because its overflow button would be just as wide.
    if ((config_ != 1 && config_ != 3) || c < 2)
        return 0;
    // The year group at its narrowest: "everything" and the overflow button holding every year.
    const double y = years_.isEmpty() ? 0 : 1;
    const double yearsWidth = 50 * (y + 1) + 20 * y;
    const double currenciesWidth = 50 * (double(c) + 1) + 20 * double(c);
    const double needed = yearsWidth + currenciesWidth + (config_ == 1 ? 81 : 452);
    if (needed <= width_)
        return 0;
    // With config_ 1, some years, 4 currencies and a width of 400, needed is 120 + 330 + 81 = 531,
    // and 131 / 70 + 1 rounds down to 2. One more for the overflow button's place gives 3, capped
    // at the number of currencies.
    return int(std::min<qsizetype>(qsizetype(std::floor((needed - width_) / 70 + 1)) + 1, c));
}

// --- Geometry ----------------------------------------------------------------------------------------------

double ZVNButtonsBar::narrowestWidth() const
{
    // The items at their narrowest, as buildButtons lays them out with no room: "everything" and the folded
    // years, the separator, "everything" and the four quarters, the separator, "everything" and one overflow
    // button (or the single currency).
    int buttons = 1 + yearItemsAtNarrowest();
    int separators = 0;
    if (config_ == 2 || config_ == 3) {
        buttons += 1 + int(quarters().size());
        ++separators;
    }
    if (config_ != 2) {
        buttons += 1 + int(std::min<qsizetype>(currencies_.size(), 1));
        ++separators;
    }
    // The last item's index is the count of buttons and separators less one. With config_ 3, one
    // year item and a currency, that is 9 buttons and 2 separators: index 10 starts at 20 + 560 +
    // 42 = 622, ends at 672, and the margin makes 692.
    const QRectF last = rectOfButtonAtIndexSeparators(buttons + separators - 1, separators);
    // The same margin after the last button as before the first.
    return last.right() + rectOfButtonAtIndexSeparators(0, 0).left();
}

QRectF ZVNButtonsBar::rectOfButtonAtIndexSeparators(int index, int separators) const
{
    // The index counts separators too, so they are taken out of the 70 steps and added back at 21
    // each, 1 for the line and 20 for the gap. Index 3 after one separator starts at 20 + 140 + 21
    // = 181.
    return QRectF(20 + 70 * (index - separators) + 21 * separators, 5, 50, 15);
}

int ZVNButtonsBar::occurencesOfSeparatorAtIndex(int index) const
{
    int count = 0;
    for (const Item& item : buttons_)
        if (item.index <= index && item.type == buttonsBarSeparator)
            ++count;
    return count;
}

QRectF ZVNButtonsBar::rectOfSeparatorAtIndex(int index) const
{
    // The count includes the separator itself. Each earlier separator took 21 instead of 70, hence
    // 49 less: the second one, at index 8, starts at 20 + 560 - 49 = 531, which is 20 past the
    // button before it.
    const int k = occurencesOfSeparatorAtIndex(index);
    return QRectF(20 + 70 * index - 49 * (k - 1), 5, 1, 15);
}

QRectF ZVNButtonsBar::rectOfButton(const Item& item) const
{
    if (item.type == buttonsBarSeparator)
        return rectOfSeparatorAtIndex(item.index);
    // The number of separators to the left follows from the group: none before the years, one
    // before the quarters, and two before the currencies only when config_ 3 puts quarters
    // between.
    int separators = 0;
    if (item.type == buttonsBarQuarter)
        separators = 1;
    else if (buttonsBarIsCurrency(item.type))
        separators = config_ == 3 ? 2 : 1;
    return rectOfButtonAtIndexSeparators(item.index, separators);
}

int ZVNButtonsBar::indexForMouseLocation(const QPointF& location) const
{
    for (const Item& item : buttons_) {
        const QRectF rect = rectOfButton(item);
        // Half-open, as the platform's point-in-rectangle test.
        if (location.x() >= rect.left() && location.x() < rect.right() && location.y() >= rect.top() &&
            location.y() < rect.bottom())
            return item.index;
    }
    return -1;
}

// --- Selection ---------------------------------------------------------------------------------------------

void ZVNButtonsBar::clearSelectionOfButtonOfType(const QString& type)
{
    const QStringList group = metaTypesOfType(type);
    for (Item& item : buttons_)
        if (item.selected && buttonsBarInGroup(item, group)) {
            // The highlight goes with the selection, because resetAllButtons skips selected items
            // and would not have cleared it while this one was selected.
            item.selected = false;
            item.dark = false;
        }
}

void ZVNButtonsBar::resetAllButtons()
{
    for (Item& item : buttons_)
        if (!item.selected)
            item.dark = false;
}

void ZVNButtonsBar::selectYearCurrencyQuarterSynchronize(const QString& year, const QString& currency,
                                                         const QString& quarter, bool synchronize)
{
    // Null arguments become "all" here, so a call with three null strings selects "everything" in
    // each group present.
    const QString wantedYear = normalisedTitle(year);
    const QString wantedCurrency = normalisedTitle(currency);
    const QString wantedQuarter = normalisedTitle(quarter);
    const QStringList everything = allAllTitles();
    for (Item& item : buttons_) {
        item.selected = false;
        if (item.type == buttonsBarSeparator)
            continue;
        bool wanted = false;
        if (item.type == buttonsBarOverFlow) {
            // A folded value has no button of its own, so the overflow button is selected in its
            // place and takes the value as its title.
            wanted = overFlowButtonContainsYear(item, wantedYear);
            if (wanted)
                item.title = wantedYear;
        } else if (item.type == buttonsBarYear) {
            wanted =
                item.title == wantedYear || (everything.contains(item.title) && wantedYear == buttonsBarAll);
        } else if (item.type == buttonsBarCurrencyOverFlow) {
            wanted = overFlowButtonContainsYear(item, wantedCurrency);
            if (wanted)
                item.title = wantedCurrency;
        } else if (item.type == buttonsBarCurrency) {
            wanted = item.title == wantedCurrency ||
                     (everything.contains(item.title) && wantedCurrency == buttonsBarAll);
        } else if (item.type == buttonsBarQuarter) {
            // Quarters are compared in their "Q" form: a wanted "Q2" matches the button titled
            // "T2" in French or Italian.
            wanted = quarterForQuarterTitle(item.title) == wantedQuarter ||
                     (everything.contains(item.title) && wantedQuarter == buttonsBarAll);
        }
        if (wanted) {
            clearSelectionOfButtonOfType(item.type);
            item.selected = true;
        }
    }
    emit needsDisplay();
    // Rebuilding passes false, so a resize or new data restores the selection without reporting a
    // click.
    if (synchronize)
        sendClickToDelegate();
}

void ZVNButtonsBar::selectButtons(const QList<Item>& items)
{
    // Nothing was selected before, as on the first build, so each group starts on "everything".
    if (items.isEmpty()) {
        selectYearCurrencyQuarterSynchronize(QString(), QString(), QString(), false);
        return;
    }
    QString year;
    QString currency;
    QString quarter;
    for (const Item& item : items) {
        if (item.type == buttonsBarYear || item.type == buttonsBarOverFlow)
            year = item.title;
        else if (buttonsBarIsCurrency(item.type))
            currency = item.title;
        else if (item.type == buttonsBarQuarter)
            quarter = quarterForQuarterTitle(item.title);
    }
    selectYearCurrencyQuarterSynchronize(year, currency, quarter, false);
}

QString ZVNButtonsBar::selectedYear() const
{
    for (const Item& item : buttons_)
        if (item.selected && (item.type == buttonsBarYear || item.type == buttonsBarOverFlow))
            return valueOfSelection(item.title);
    return buttonsBarAll;
}

QString ZVNButtonsBar::selectedQuarter() const
{
    // With config_ 1 the bar has no quarter group, so there is no quarter to restrict by.
    if (config_ == 1)
        return buttonsBarAll;
    for (const Item& item : buttons_)
        if (item.selected && item.type == buttonsBarQuarter) {
            // Returned as "Q1" to "Q4" whatever the title's language, or as "all" when the title
            // is "everything" or not recognised.
            const QString quarter = quarterForQuarterTitle(item.title);
            return quarter.isEmpty() ? buttonsBarAll : quarter;
        }
    return buttonsBarAll;
}

QString ZVNButtonsBar::selectedCurrency() const
{
    if (config_ == 2)
        return buttonsBarAll;
    for (const Item& item : buttons_)
        if (item.selected && buttonsBarIsCurrency(item.type))
            return valueOfSelection(item.title);
    return buttonsBarAll;
}

// --- Mouse -------------------------------------------------------------------------------------------------

void ZVNButtonsBar::mouseEntered(int index)
{
    if (index < 0 || index >= buttons_.size())
        return;
    // The previous highlight is removed first, so moving straight from one button to the next does
    // not leave both dark.
    resetAllButtons();
    buttons_[index].dark = true;
    emit needsDisplay();
}

void ZVNButtonsBar::mouseExited()
{
    resetAllButtons();
    emit needsDisplay();
}

void ZVNButtonsBar::mouseDown(const QPointF& location)
{
    const int index = indexForMouseLocation(location);
    if (index < 0)
        return;
    // The snapshot must be taken before the reference below. QList shares its data on copying, and
    // the non-const subscript then detaches buttons_, so the writes through item do not reach the
    // snapshot.
    const QList<Item> before = buttons_;
    Item& item = buttons_[index];
    clearSelectionOfButtonOfType(item.type);
    item.selected = true;
    emit needsDisplay();
    if (item.type == buttonsBarOverFlow || item.type == buttonsBarCurrencyOverFlow) {
        // An overflow click is not reported yet, since the value is unknown until the menu closes.
        // The snapshot and the index hold what either outcome needs.
        beforeOverflowMenu_ = before;
        openOverflow_ = index;
        emit overflowMenuRequested(item.menu);
        return;
    }
    sendClickToDelegate();
}

void ZVNButtonsBar::displayChosenOverflowedYear(const QString& year)
{
    // With the snapshot gone, a dismissal arriving after the choice cannot undo it. The checks
    // that follow ignore a choice when openOverflow_ no longer points to an overflow button
    // offering that value, for instance after a rebuild. Currencies chosen from their menu come
    // through here as well.
    beforeOverflowMenu_.reset();
    if (openOverflow_ < 0 || openOverflow_ >= buttons_.size() ||
        (buttons_.at(openOverflow_).type != buttonsBarOverFlow &&
         buttons_.at(openOverflow_).type != buttonsBarCurrencyOverFlow) ||
        !buttons_.at(openOverflow_).menu.contains(year))
        return;
    buttons_[openOverflow_].title = year;
    emit needsDisplay();
    sendClickToDelegate();
}

void ZVNButtonsBar::overflowMenuDismissed()
{
    if (!beforeOverflowMenu_)
        return;
    // The list still shows the choice made before the menu opened: the bar shows it again.
    const QList<Item> before = *beforeOverflowMenu_;
    beforeOverflowMenu_.reset();
    // Only selection and title are put back, since mouseDown changes the one and an overflow
    // button's title is the other part of the visible choice.
    for (qsizetype i = 0; i < buttons_.size() && i < before.size(); ++i) {
        buttons_[i].selected = before.at(i).selected;
        buttons_[i].title = before.at(i).title;
    }
    emit needsDisplay();
}

// --- Reporting ---------------------------------------------------------------------------------------------

void ZVNButtonsBar::sendClickToDelegate()
{
    if (documentIsOpening_)
        return;
    QVariantMap info;
    for (const Item& item : std::as_const(buttons_)) {
        if (!item.selected)
            continue;
        // Receivers see only the plain keys: an overflow button's value is reported under "year"
        // or "currency", just as if it had its own button. A group that is not in the bar
        // contributes no key.
        const QString key = item.type == buttonsBarOverFlow           ? buttonsBarYear
                            : item.type == buttonsBarCurrencyOverFlow ? buttonsBarCurrency
                                                                      : item.type;
        const QString value = delegateTitleValueOfTitleForType(item.title, key);
        // A title that cannot be mapped is sent as an invalid QVariant, so the key is present but
        // has no value.
        info.insert(key, value.isNull() ? QVariant() : QVariant(value));
    }
    info.insert(QStringLiteral("sender"), name_);
    emit yearOrOtherButtonClickedWithInfo(info);
}
