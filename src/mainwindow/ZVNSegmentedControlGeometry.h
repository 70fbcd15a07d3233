// Where the tab selector draws and hit-tests: four segments of 159 points side by side, a 636-point strip
// centred in the control whatever its width (never shrunk), the e-documents badge behind its number, the
// indexing spinner at the right end. The layouts measure with the y axis running up from the bottom edge;
// these rectangles are in the widget's coordinates (y down from the top edge), already flipped.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace ZVNSegmentedControlGeometry {

constexpr qreal buttonsWidth = 159;
constexpr int firstTag = 1;
constexpr int lastTag = 4;
// The badge sits this far below the label's box (the layouts' 0.75 points down).
constexpr qreal badgeYOffset = 0.75;

// The segment of `tag` in a control of `size`; an empty rectangle for a tag outside 1 to 4.
QRectF rectForTag(int tag, QSizeF size);
// The tag under the point, -1 if none. A point on the edge two segments share belongs to the right one.
int tagForLocation(QPointF point, QSizeF size);
// The x of the five segment edges, k = 0 to 4.
qreal separatorX(int k, QSizeF size);
// The top-left corner of a label of `labelSize` centred in its segment.
QPointF labelOrigin(int tag, QSizeF labelSize, QSizeF size);
// The pill behind the count at the end of the e-documents label: 6 points wider than the count on each
// side, as high as the count's line less one point.
QRectF badgeRect(QPointF labelOrigin, QSizeF labelSize, QSizeF countSize, QSizeF size);
// The spinner's square (as high as the control, 10 points from its right end) and the caption's top-left
// corner for a caption of `captionSize`.
QRectF spinnerRect(QSizeF size);
QPointF captionOrigin(QSizeF captionSize, QSizeF size);

} // namespace ZVNSegmentedControlGeometry
