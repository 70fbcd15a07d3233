// The first-use help overlays: which overlay belongs to the window the user works in, the callouts it shows
// and where each callout's text sits. An overlay is named by its window and the main window's tab
// ("mainWindow-currentPayments", "pdfBillWindow-donePayments"); the user's choice to see it again is kept
// per name in the preferences. Pure logic; the layer that draws it is ZVNOverlay.
#pragma once

#include <QList>
#include <QRectF>
#include <QString>

namespace ZVNHelpOverlays {

// The window that has the keyboard when an overlay is decided.
enum class KeyWindow { Main, Bills, Other };

// The overlay's name for that window and the main window's selected tab; empty for any other window.
QString overlayIdentifier(KeyWindow window, const QString& selectedTab);

// One callout: its text key in the "OverlayTexts" table and its offsets in points from the content's left
// (or right) and top (or bottom) edges. Zero offsets with neither edge set centre the callout.
struct ItemPlacement
{
    QString textKey;
    double xOffset = 0;
    double yOffset = 0;
    bool fromLeft = false;
    bool fromTop = false;
};
QList<ItemPlacement> itemPlacementsForIdentifier(const QString& identifier);

// Every identifier that has callouts, in a stable order (for the preferences and tests).
QStringList identifiersWithItems();

// Callout texts wrap at this width; the callout's rounded box reaches this far around its text.
inline constexpr double textWidth = 200;
inline constexpr double calloutMargin = 10;

// Where the text of a callout of that size sits in a content area of `contentSize`, in the widget's
// coordinates (origin at the top left).
QRectF textRect(const ItemPlacement& placement, const QSizeF& textSize, const QSizeF& contentSize);
// The callout's box around its text.
QRectF overlayRect(const QRectF& textRect);
// The close button: a 20-point square 20 points in from the right and top edges.
QRectF closeButtonRect(const QSizeF& contentSize);

// What a request to show the overlay of `identifier` does. An overlay is wanted while the preference asks for
// it (the user has not closed it), the binder is not protected and the name has callouts: one not made yet
// is shown, one made already this run stays (or comes back over its tab); one no longer wanted is taken
// away. A repeated request (the window activated again, a save, a sheet closed) never removes it.
enum class Decision { Nothing, TakeAway, Show, Keep };
Decision decide(const QString& identifier, bool alreadyMade, bool preferenceShows, bool binderProtected);

} // namespace ZVNHelpOverlays
