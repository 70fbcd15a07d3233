// The drawn bar of pill-shaped filter buttons above the archived payments (years, quarters, currencies),
// the statements (years, quarters) and the e-documents (years, quarters), as a model without widgets: its
// items, their geometry (in the bar's own coordinates, y running up from the bottom edge; the view flips it),
// the folding of the oldest years into one overflow button (and, when the bar is still too narrow with every
// year folded, of the last currencies into one at the currency group's end), the selection of one button per
// group, the hover mark and the reports of every choice. One button of each group stands for everything
// ("all").
//
// The bar talks to its callers in canonical values: "all", a year, a currency code, "Q1" to "Q4" (the
// quarter buttons read "T1" to "T4" in French and Italian).
//
// Owned by the view that shows it (Qt parent). Main thread only, except selectYearCurrencyQuarterSynchronize,
// which may be called from another thread (its redisplay then reaches the view queued).
#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <optional>

class ZVNButtonsBar : public QObject
{
    Q_OBJECT

public:
    // One entry of the bar: "year", "overFlow", "quarter", "currency", "currencyOverFlow" or "separator".
    // Positions count the separators. The overflow item's menu holds the folded years, newest first; the
    // currency overflow item's the folded currencies in their order.
    struct Item
    {
        QString type;
        QString title; // null for a separator
        int index = 0;
        QStringList menu;
        bool selected = false;
        bool dark = false;
    };

    explicit ZVNButtonsBar(QObject* parent = nullptr);
    ~ZVNButtonsBar() override;

    // The bar's name, sent as "sender" with each choice; empty until set.
    QString name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    // The interface language's word ("french", "italian", ...); the run's language unless set (tests).
    void setLanguageName(const QString& languageName) { languageName_ = languageName; }
    QString languageName() const;

    // Years (oldest first) and currency codes; config 1 years and currencies, 2 years and quarters, 3 all
    // three. The items are rebuilt keeping the choice; nothing is reported.
    void setYearsCurrenciesConfig(const QStringList& years, const QStringList& currencies, int config);
    QStringList years() const { return years_; }
    QStringList currencies() const { return currencies_; }
    int config() const { return config_; }
    // The bar's width (its frame changed): the items are rebuilt, the choice kept, nobody told.
    void setWidth(double width);
    double width() const { return width_; }
    const QList<Item>& buttons() const { return buttons_; }

    // Fixed titles: the "everything" text of every group and the four quarter titles of the language.
    static QString allTitle();
    static QStringList allAllTitles();
    QStringList quarters() const;
    // In French and Italian the canonical quarter of "T1" to "T4" (null for any other text); in other
    // languages the title itself.
    QString zolVanQuarterTitleWithLocalizedTitle(const QString& title) const;
    QString quarterForQuarterTitle(const QString& title) const;
    static QString normalisedTitle(const QString& title);
    static QString valueOfSelection(const QString& title);
    QString delegateTitleValueOfTitleForType(const QString& title, const QString& type) const;
    static bool overFlowButtonContainsYear(const Item& item, const QString& year);

    // One button per group (canonical values; null means "all"); reported when synchronize is set.
    void selectYearCurrencyQuarterSynchronize(const QString& year, const QString& currency,
                                              const QString& quarter, bool synchronize);
    QString selectedYear() const;
    QString selectedQuarter() const;
    QString selectedCurrency() const;

    // Geometry, in the bar's coordinates (origin bottom left).
    virtual int overFlowItemsNeeded() const;
    // How many currencies fold into the currency overflow button: none while the bar fits once every year is
    // folded; otherwise as the years fold (one more than the buttons that do not fit, the overflow button
    // taking a place), at most all of them, never a single one.
    int currencyOverFlowItemsNeeded() const;
    // The width in which every group still shows whole, its years and currencies folded as far as they go:
    // below it the last buttons (a quarter, a currency) would be cut off.
    double narrowestWidth() const;
    // The year buttons after "everything" with no room left: the overflow button alone (none without years).
    virtual int yearItemsAtNarrowest() const { return years_.isEmpty() ? 0 : 1; }
    virtual QRectF rectOfButtonAtIndexSeparators(int index, int separators) const;
    virtual QRectF rectOfSeparatorAtIndex(int index) const;
    int occurencesOfSeparatorAtIndex(int index) const;
    QRectF rectOfButton(const Item& item) const;
    // The item whose rectangle holds the point (separators too), -1 for none.
    int indexForMouseLocation(const QPointF& location) const;
    // Drawing differences of the variant: a hover fill apart from the selection, the round ends' height.
    virtual bool hasHoverColourOfItsOwn() const { return false; }

    // The mouse. A press on an overflow button selects it and asks for its menu (overflowMenuRequested);
    // the choice is reported only when a year (or a currency, from the currency overflow button's menu) is
    // picked (displayChosenOverflowedYear). A menu dismissed
    // without a pick puts back the choice that was shown before.
    void mouseEntered(int index);
    void mouseExited();
    void mouseDown(const QPointF& location);
    void displayChosenOverflowedYear(const QString& year);
    void overflowMenuDismissed();

    // While a binder opens, choices show but are not reported.
    bool documentIsOpening() const { return documentIsOpening_; }
    void setDocumentIsOpening(bool opening) { documentIsOpening_ = opening; }
    void sendClickToDelegate();

signals:
    // The choice: "year", "quarter", "currency" (each when its group has a selected item) and "sender".
    void yearOrOtherButtonClickedWithInfo(const QVariantMap& info);
    void overflowMenuRequested(const QStringList& years);
    void needsDisplay();

private:
    void buildButtons();
    void addItem(const QString& type, const QString& title, const QStringList& menu = {});
    void addYearGroup();
    void addQuarterGroup();
    void addCurrencyGroup();
    void clearSelectionOfButtonOfType(const QString& type);
    void resetAllButtons();
    void selectButtons(const QList<Item>& items);
    static QStringList metaTypesOfType(const QString& type);

    QString name_;
    QString languageName_;
    QStringList years_;
    QStringList currencies_;
    int config_ = 3;
    double width_ = 0;
    QList<Item> buttons_;
    bool documentIsOpening_ = false;
    // The choice before an overflow menu opened, put back when it closes without a pick.
    std::optional<QList<Item>> beforeOverflowMenu_;
    int openOverflow_ = 1; // the overflow item whose menu is open
};
