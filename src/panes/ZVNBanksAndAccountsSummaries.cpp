/*
 * Computes where each bank box, account block, arrow and separator lies, then answers clicks from
 * the same rectangles. layoutFor walks the banks with one running y, and each part placed moves y
 * down for the next, so the order of its steps is the layout. accountForLocation and isInsideArrow
 * only read a finished Layout; it has to be the one on screen, or clicks hit other accounts than
 * those seen. Absent map entries fall back to defaults or empty values.
 */
#include "panes/ZVNBanksAndAccountsSummaries.h"

#include <QVariantList>

namespace {

// The banks in the binder's order when "sortedBanks" names exactly the banks of "all", else in the order
// of the map's keys.
QStringList summariesBankOrder(const QVariantMap& infos, const QVariantMap& all)
{
    const QStringList sorted = infos.value(QStringLiteral("sortedBanks")).toStringList();
    QStringList keys = all.keys();
    // Only copies are sorted for the comparison, as the binder's order is what gets returned. A
    // bank that is missing, unknown or listed twice makes the lists differ, and the keys are used,
    // so no box is lost or doubled.
    QStringList sortedCopy = sorted;
    std::sort(sortedCopy.begin(), sortedCopy.end());
    std::sort(keys.begin(), keys.end());
    return sortedCopy == keys ? sorted : all.keys();
}

qreal summariesNumber(const QVariantMap& infos, const char* key, qreal fallback)
{
    // The fallback covers an absent key only; a value that is present but no number counts as 0.
    const QVariant value = infos.value(QLatin1String(key));
    return value.isValid() ? value.toReal() : fallback;
}

} // namespace

QString ZVNBanksAndAccountsSummaries::correctedAccNameWithTotalLineWidth(const QString& nameAndCurrency,
                                                                         const QString& total,
                                                                         qreal lineWidth,
                                                                         const TextWidth& textWidth)
{
    const qsizetype bar = nameAndCurrency.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return nameAndCurrency;
    const QString name = nameAndCurrency.left(bar);
    const QString rest = nameAndCurrency.mid(bar);
    QString shown = nameAndCurrency;
    // The full text is measured first. Then Savings|CHF becomes Saving… |CHF, Savin… |CHF and so
    // on down to … |CHF. Once no character is left the loop stops, and the result may still be
    // wider than the line.
    for (qsizetype cut = 1; textWidth(shown + total) > lineWidth; ++cut) {
        const qsizetype kept = name.size() - cut;
        if (kept < 0)
            break;
        shown = name.left(kept) + QStringLiteral("… ") + rest;
    }
    return shown;
}

ZVNBanksAndAccountsSummaries::Layout
ZVNBanksAndAccountsSummaries::layoutFor(const QVariantMap& infos, qreal width, qreal visibleHeight,
                                        const QString& selection, const QSizeF& arrowSize,
                                        const QSizeF& logoSize, const TextWidth& textWidth)
{
    const qreal gap = summariesNumber(infos, "gap", 20);
    const qreal spacing = summariesNumber(infos, "interLinesSpacing", 14);
    const QVariantMap all = infos.value(QStringLiteral("all")).toMap();
    const QStringList names = infos.value(QStringLiteral("sortedMyAccountNames")).toStringList();
    const QVariantMap heights = infos.value(QStringLiteral("heigthForBank")).toMap();

    Layout layout;
    layout.textLeft = 1.5 * gap;
    layout.rightMargin = width - 1.5 * gap;
    const qreal lineWidth = layout.rightMargin - layout.textLeft;
    qreal y = 0; // runs down
    for (const QString& bank : summariesBankOrder(infos, all)) {
        const QVariantMap entry = all.value(bank).toMap();
        BankBox box;
        box.bank = bank;
        box.logo = entry.value(QStringLiteral("logo")).toString();
        const qreal boxTop = y + gap / 2;
        box.logoRect = QRectF((width - logoSize.width()) / 2, y + gap, logoSize.width(), logoSize.height());
        y = box.logoRect.bottom() + gap;

        // Blocks in the binder's order of names; a row whose name is not listed is left out.
        QMap<QString, QVariantMap> rowsByName;
        // Keyed by name for the look-up below; of two rows with the same name the later one wins.
        for (const QVariant& row : entry.value(QStringLiteral("accounts")).toList())
            rowsByName.insert(row.toMap().value(QStringLiteral("myAccountName")).toString(), row.toMap());
        for (const QString& name : names) {
            if (!rowsByName.contains(name))
                continue;
            const QVariantMap row = rowsByName.value(name);
            AccountBlock block;
            block.myAccountName = name;
            block.account = row.value(QStringLiteral("account")).toString();
            // An account without IBAN is still chosen by its name.
            block.iban = block.account.isEmpty() ? name : block.account;
            block.total = row.value(QStringLiteral("total")).toString();
            block.bank = row.value(QStringLiteral("bank")).toString();
            block.nameAndCurrency = correctedAccNameWithTotalLineWidth(
                row.value(QStringLiteral("accountNameAndCurrency")).toString(), block.total, lineWidth,
                textWidth);
            // Compared with the key set above, so an account without IBAN is selected by its name.
            block.selected = selection == QLatin1String("all") || (!selection.isEmpty() && selection == block.iban);
            // With y = 100, spacing 14 and gap 20 the lines end at 128, 142 and 156, and the
            // selection runs from 106 to 162. The next block starts at y = 176, where its
            // separator is drawn, and its selection begins at 182, so the click targets stay
            // apart.
            block.line1Bottom = y + 2 * spacing;
            block.line2Bottom = y + 3 * spacing;
            block.line3Bottom = y + 4 * spacing;
            block.selectionRect = QRectF(layout.textLeft - 4, y - spacing + gap, lineWidth + 8, 4 * spacing);
            block.hasArrow = row.value(QStringLiteral("wantsDownload")).toBool() &&
                             !row.value(QStringLiteral("isInactive")).toBool();
            // The arrow sits at the lower right of the selection rectangle, so accountForLocation
            // also answers for a point on it; isInsideArrow is what tells the two clicks apart.
            if (block.hasArrow)
                block.arrowRect = QRectF(layout.rightMargin - arrowSize.width() - 3,
                                         block.line3Bottom - arrowSize.height(), arrowSize.width(),
                                         arrowSize.height());
            if (!box.accounts.isEmpty())
                block.separatorAbove = y;
            box.accounts.append(block);
            y += 4 * spacing + gap;
        }
        // The box is as tall as the binder asks, and never shorter than what it holds.
        const qreal contentBottom = box.accounts.isEmpty() ? box.logoRect.bottom() + gap / 2
                                                           : box.accounts.last().selectionRect.bottom() + gap / 2;
        // A bank without an entry in heights counts as 0, and the content alone then sets the
        // height.
        const qreal boxHeight = qMax(heights.value(bank).toReal(), contentBottom - boxTop);
        box.rect = QRectF(gap / 2, boxTop, width - gap, boxHeight);
        // Half a gap follows the box here and another half precedes the next box's top, so boxes
        // stand at least a full gap apart even when the binder asks for a taller one.
        y = qMax(y, box.rect.bottom() + gap / 2);
        layout.boxes.append(box);
    }
    const qreal wanted = qMax(summariesNumber(infos, "frameHeightForInfos", 0), y);
    layout.height = qMax(visibleHeight, wanted);
    return layout;
}

QString ZVNBanksAndAccountsSummaries::accountForLocation(const Layout& layout, const QPointF& point)
{
    for (const BankBox& box : layout.boxes)
        for (const AccountBlock& block : box.accounts)
            if (block.selectionRect.contains(point))
                return block.iban;
    return QString();
}

bool ZVNBanksAndAccountsSummaries::isInsideArrow(const Layout& layout, const QPointF& point)
{
    for (const BankBox& box : layout.boxes)
        for (const AccountBlock& block : box.accounts)
            if (block.hasArrow && block.arrowRect.contains(point))
                return true;
    return false;
}

QString ZVNBanksAndAccountsSummaries::selectionAfterClick(const QString& selected, const QString& clicked,
                                                         bool commandDown)
{
    // Clicks never add up to several accounts: with the key held, another account replaces the
    // selected one, and without it a click on the selected account keeps it.
    if (commandDown && selected == clicked)
        return QString();
    return clicked;
}
