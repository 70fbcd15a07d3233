// Where the drawn summaries of the own accounts put things: one white box per bank with its logo and one
// block per own account (name and currency with the balance, bank, IBAN), the grey selection behind the
// chosen blocks, the refresh arrow of accounts that fetch their statements, and the click targets that
// tell the account under a point. Plain values from the binder's accounts infos (ZVNData::accountsInfos);
// the view draws what this answers and asks it what a click hit, so both are tested without widgets.
//
// Coordinates run down from the top of the view (the drawing's own y axis, which runs up from the frame's
// height, is turned over here once). Main thread or any thread: it keeps no state.
#pragma once

#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <functional>

class ZVNBanksAndAccountsSummaries
{
public:
    // The width of a text as the view draws it (name and currency line, total).
    using TextWidth = std::function<qreal(const QString& text)>;

    struct AccountBlock
    {
        QString myAccountName;
        QString iban; // the click targets. key: the IBAN, or the name for an account without one
        QString nameAndCurrency; // shortened to fit beside the total
        QString total;
        QString bank;
        QString account;
        bool selected = false;
        bool hasArrow = false;
        // The bottoms of the three lines' texts; the first line's total ends at rightMargin.
        qreal line1Bottom = 0;
        qreal line2Bottom = 0;
        qreal line3Bottom = 0;
        QRectF selectionRect; // also the account's click target
        QRectF arrowRect;     // empty without arrow
        qreal separatorAbove = -1; // y of the grey line above this block; -1 for the bank's first block
    };
    struct BankBox
    {
        QString bank;
        QString logo; // resource path of the picture, "" to draw the bank's name
        QRectF rect;
        QRectF logoRect;
        QList<AccountBlock> accounts;
    };
    struct Layout
    {
        QList<BankBox> boxes;
        qreal textLeft = 0;
        qreal rightMargin = 0;
        qreal height = 0; // what the whole list needs (at least the visible height)
    };

    // The layout for a view `width` wide, shown in a scroll area `visibleHeight` high, with `selection`
    // ("all", an IBAN, or "" for none).
    static Layout layoutFor(const QVariantMap& infos, qreal width, qreal visibleHeight,
                            const QString& selection, const QSizeF& arrowSize, const QSizeF& logoSize,
                            const TextWidth& textWidth);

    // Shortens the name before the "|" until name, currency and total fit `lineWidth`: one more character
    // each time, the rest ending in "… "; the separator and the currency after it are never cut.
    static QString correctedAccNameWithTotalLineWidth(const QString& nameAndCurrency, const QString& total,
                                                      qreal lineWidth, const TextWidth& textWidth);

    // The IBAN of the account whose block holds the point; "" for none.
    static QString accountForLocation(const Layout& layout, const QPointF& point);
    // Whether the point lies on an account's refresh arrow.
    static bool isInsideArrow(const Layout& layout, const QPointF& point);
    // The selection after a click on `clicked`: a Ctrl-click on the selected account clears it.
    static QString selectionAfterClick(const QString& selected, const QString& clicked, bool commandDown);
};
