/*
 * Decides which help overlay applies and computes where its parts sit, without drawing anything. A
 * window and tab become an identifier, the identifier selects rows of one fixed table, and
 * textRect and overlayRect turn each row into rectangles. decide uses the same table, so a name
 * without rows is never shown.
 */
#include "mainwindow/ZVNHelpOverlays.h"

#include "foundation/SystemServices.h"

#include <QStringList>
#include <cmath>

namespace ZVNHelpOverlays {

namespace {

struct OverlayRow
{
    const char* identifier;
    ItemPlacement item;
};

const QList<OverlayRow>& helpOverlayRows()
{
    // Built once, at the first call. Row order matters: it is the order in which callouts and
    // identifiers are returned.
    static const QList<OverlayRow> rows = {
        {"mainWindow-currentPayments", {QStringLiteral("overlayInputBeneficiaries"), 80, 150, true, true}},
        {"mainWindow-currentPayments", {QStringLiteral("overlayInputSlip"), 650, 150, true, true}},
        {"mainWindow-currentPayments", {QStringLiteral("overlayInputBalances"), 80, 150, true, false}},
        {"mainWindow-currentPayments", {QStringLiteral("overlayInputList"), 400, 300, true, true}},
        {"mainWindow-donePayments", {QStringLiteral("overlayArchivesBeneficiaries"), 80, 150, true, true}},
        {"mainWindow-donePayments", {QStringLiteral("overlayArchivesGraphs"), 650, 150, true, true}},
        {"mainWindow-donePayments", {QStringLiteral("overlayArchivesList"), 400, 300, true, true}},
        {"mainWindow-accountsAbstracts", {QStringLiteral("overlayAbstractsAccounts"), 80, 150, true, true}},
        {"mainWindow-accountsAbstracts", {QStringLiteral("overlayAbstractsList"), 400, 300, true, true}},
        {"mainWindow-eDocuments", {QStringLiteral("overlayEDocumentsAccounts"), 80, 150, true, true}},
        {"mainWindow-eDocuments", {QStringLiteral("overlayEDocumentsList"), 400, 300, true, true}},
        {"pdfBillWindow-currentPayments", {QStringLiteral("overlayInputPDF"), 0, 0, false, false}},
        {"pdfBillWindow-donePayments", {QStringLiteral("overlayArchivesPDF"), 0, 0, false, false}},
        {"pdfBillWindow-eDocuments", {QStringLiteral("overlayEDocumentsPDF"), 0, 0, false, false}},
    };
    return rows;
}

} // namespace

QString overlayIdentifier(KeyWindow window, const QString& selectedTab)
{
    // The tab is not checked here; an unknown one gives a name that matches no row. Other windows
    // give a null string, which decide answers with Nothing.
    switch (window) {
    case KeyWindow::Main:
        return QStringLiteral("mainWindow-%1").arg(selectedTab);
    case KeyWindow::Bills:
        return QStringLiteral("pdfBillWindow-%1").arg(selectedTab);
    case KeyWindow::Other:
        break;
    }
    return QString();
}

QList<ItemPlacement> itemPlacementsForIdentifier(const QString& identifier)
{
    QList<ItemPlacement> items;
    for (const OverlayRow& row : helpOverlayRows())
        if (identifier == QLatin1String(row.identifier))
            items << row.item;
    return items;
}

QStringList identifiersWithItems()
{
    QStringList identifiers;
    // Rows sharing a name count once: the four of mainWindow-currentPayments give one entry, at
    // the place of the first.
    for (const OverlayRow& row : helpOverlayRows())
        if (!identifiers.contains(QLatin1String(row.identifier)))
            identifiers << QString::fromLatin1(row.identifier);
    return identifiers;
}

QRectF textRect(const ItemPlacement& placement, const QSizeF& textSize, const QSizeF& contentSize)
{
    // All four values must be unset, so a callout at offset 0 from a set edge is not centred. The
    // centred text is moved to whole points and raised by 10: a top of 280.5 becomes 270.
    if (placement.xOffset == 0 && placement.yOffset == 0 && !placement.fromLeft && !placement.fromTop) {
        QRectF centred = rectCenteredInRect(textSize, QRectF(QPointF(0, 0), contentSize));
        centred.moveTopLeft(QPointF(std::floor(centred.x()), std::floor(centred.y()) - 10));
        return centred;
    }
    const double x =
        placement.fromLeft ? placement.xOffset : contentSize.width() - placement.xOffset - textSize.width();
    // From the bottom, the offset runs to the text's lower edge: height 600, offset 150 and a
    // 40-point text give y = 410.
    const double y =
        placement.fromTop ? placement.yOffset : contentSize.height() - placement.yOffset - textSize.height();
    return QRectF(QPointF(x, y), textSize);
}

QRectF overlayRect(const QRectF& text)
{
    // A 200 by 40 text at (80, 150) gets a 220 by 60 box at (70, 140).
    return text.adjusted(-calloutMargin, -calloutMargin, calloutMargin, calloutMargin);
}

QRectF closeButtonRect(const QSizeF& contentSize)
{
    return QRectF(contentSize.width() - 40, 20, 20, 20);
}

Decision decide(const QString& identifier, bool alreadyMade, bool preferenceShows, bool binderProtected)
{
    // Without a name nothing changes, so an overlay already made is not taken away when another
    // kind of window has the keyboard.
    if (identifier.isEmpty())
        return Decision::Nothing;
    const bool wanted =
        preferenceShows && !binderProtected && !itemPlacementsForIdentifier(identifier).isEmpty();
    if (alreadyMade)
        return wanted ? Decision::Keep : Decision::TakeAway;
    return wanted ? Decision::Show : Decision::Nothing;
}

} // namespace ZVNHelpOverlays
