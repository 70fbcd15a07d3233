/*
 * Lays the document's pages out as one column of rectangles in content coordinates and paints
 * those that meet the viewport from rendered images. Zooming and fitting go through applyScale(),
 * which rebuilds the rectangles, restores the reading place and emits scaleChanged(). The scroll
 * bars hold the position. `pageRects_` has to be rebuilt whenever the document, the scale or the
 * viewport's size changes, and the image cache emptied when the pages' content changes. Printing
 * uses neither of them: it reads the document itself.
 */
#include "bills/ui/ZVNPDFView.h"

#include "bills/ZVNPDFDocument.h"
#include "platform/PdfDocument.h"
#include "platform/PdfPages.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kPdfViewGap = 12; // between pages and around them, in logical pixels

} // namespace

ZVNPDFView::ZVNPDFView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("ZVNPDFView"));
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    viewport()->setPalette(palette);
    // Takes the focus on a click as well as by Tab, so that keyPressEvent() gets the page and zoom
    // keys.
    setFocusPolicy(Qt::StrongFocus);
}

ZVNPDFView::~ZVNPDFView() = default;

void ZVNPDFView::setDocument(std::shared_ptr<ZVNPDFDocument> document)
{
    document_ = std::move(document);
    // Images are kept by page number and size only: without this, page 0 of the old document would
    // be painted for page 0 of a new one of the same size.
    cache_.clear();
    updateGeometryOfPages();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void ZVNPDFView::refresh()
{
    cache_.clear();
    viewport()->update();
}

void ZVNPDFView::setScale(double scale)
{
    applyScale(scale, false);
}

// Every change of scale ends here. A scale that is not finite changes nothing, not even the fit
// mode. The mode is stored before the comparison with the present scale, so choosing actual size
// while the fitted scale happens to be 1.0 still ends the fitting, though no scaleChanged() is
// emitted then.
void ZVNPDFView::applyScale(double scale, bool fitWidth)
{
    if (!std::isfinite(scale))
        return;
    scale = std::clamp(scale, minimumScale(), maximumScale());
    fitWidth_ = fitWidth;
    if (qFuzzyCompare(scale, scale_))
        return;
    // Keep the place at the top of the view where it was, as a share of its page: a view at the top of
    // the document stays there, even when the view only now gets its size (its middle then lay pages
    // further down the tiny pages drawn for no size at all).
    const int top = verticalScrollBar()->value();
    int page = -1;
    double into = 0;
    // Each page owns the gap above it. Two pages 800 high at scale 1 have their tops at 12 and
    // 824; scroll value 1218 lies in page 1 (start 812, span 812), at 406 / 812 = 0.5 of it. At
    // scale 2 that page's top is 1624 and the new value 1612 + 0.5 * 1612 = 2418.
    for (int i = 0; i < pageRects_.size() && page < 0; ++i) {
        const int start = pageRects_.at(i).top() - kPdfViewGap;
        const int span = pageRects_.at(i).height() + kPdfViewGap;
        if (top < start + span || i == pageRects_.size() - 1) {
            page = i;
            into = std::clamp(double(top - start) / span, 0.0, 1.0);
        }
    }
    scale_ = scale;
    cache_.clear();
    // Must come before the scroll value is set: a scroll bar cuts values to its range, which would
    // still be that of the old scale.
    updateGeometryOfPages();
    if (page >= 0) {
        const QRect rect = pageRects_.at(page);
        verticalScrollBar()->setValue(rect.top() - kPdfViewGap +
                                      int(std::lround(into * (rect.height() + kPdfViewGap))));
    }
    viewport()->update();
    emit scaleChanged(scale_);
}

void ZVNPDFView::zoomIn()
{
    applyScale(scale_ * 1.25, false);
}

void ZVNPDFView::zoomOut()
{
    // Undoes one zoomIn(), unless that was cut at the maximum: 7.0 goes to 8.0 and back to 6.4.
    applyScale(scale_ / 1.25, false);
}

void ZVNPDFView::actualSize()
{
    applyScale(1.0, false);
}

void ZVNPDFView::fitToWidth()
{
    if (!document_ || document_->pageCount() == 0)
        return;
    double widest = 0;
    for (int page = 0; page < document_->pageCount(); ++page)
        widest = std::max(widest, document_->page(page).size().width());
    if (widest <= 0)
        return;
    // A viewport 1214 wide leaves 1190 pixels; with a widest page of 595 points the scale is 2.0.
    // The floor of 50 keeps the scale positive for a view without a size yet: 50 / 595 is then
    // raised to the minimum of 0.1.
    const int available = viewport()->width() - 2 * kPdfViewGap;
    applyScale(double(std::max(available, 50)) / widest, true);
}

void ZVNPDFView::updateGeometryOfPages()
{
    pageRects_.clear();
    int y = kPdfViewGap;
    int width = 0;
    if (document_) {
        for (int page = 0; page < document_->pageCount(); ++page) {
            const QSizeF points = document_->page(page).size();
            // At least one pixel each way, so that no rectangle is empty, however small the scale.
            const QSize size(std::max(1, int(std::lround(points.width() * scale_))),
                             std::max(1, int(std::lround(points.height() * scale_))));
            pageRects_.append(QRect(QPoint(kPdfViewGap, y), size));
            y += size.height() + kPdfViewGap;
            width = std::max(width, size.width());
        }
    }
    const int contentWidth = width + 2 * kPdfViewGap;
    // Narrow pages stand in the middle of a wide view.
    const int viewWidth = viewport()->width();
    // A page 600 wide in a view of 800 starts at 100. When the widest page exceeds the view,
    // narrower ones are centred on the content instead: with a widest page of 1000 the content is
    // 1024, and the page starts at 212.
    for (QRect& rect : pageRects_)
        rect.moveLeft(std::max(kPdfViewGap, (std::max(viewWidth, contentWidth) - rect.width()) / 2));
    horizontalScrollBar()->setRange(0, std::max(0, contentWidth - viewWidth));
    horizontalScrollBar()->setPageStep(viewWidth);
    verticalScrollBar()->setRange(0, std::max(0, y - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(20);
}

QRect ZVNPDFView::pageRect(int page) const
{
    return page >= 0 && page < pageRects_.size() ? pageRects_.at(page) : QRect();
}

int ZVNPDFView::currentPage() const
{
    if (pageRects_.isEmpty())
        return -1;
    const int middle = verticalScrollBar()->value() + viewport()->height() / 2;
    // The gap below a page counts as that page. A middle beyond the last page gives the last one.
    for (int page = 0; page < pageRects_.size(); ++page)
        if (middle < pageRects_.at(page).bottom() + kPdfViewGap)
            return page;
    return int(pageRects_.size()) - 1;
}

void ZVNPDFView::goToPage(int page)
{
    if (pageRects_.isEmpty())
        return;
    // Clamping lets nextPage() on the last page and previousPage() on the first stay where they
    // are.
    page = std::clamp(page, 0, int(pageRects_.size()) - 1);
    verticalScrollBar()->setValue(pageRects_.at(page).top() - kPdfViewGap);
    viewport()->update();
}

void ZVNPDFView::nextPage()
{
    goToPage(currentPage() + 1);
}

void ZVNPDFView::previousPage()
{
    goToPage(currentPage() - 1);
}

// Needs a document and a valid page. The resolution follows from the width, at 72 points an inch:
// 1190 pixels for 595 points give 144. Rounding can leave the rendered image a pixel off, so it is
// then stretched to the exact size, which is also what the cache look-up compares.
QImage ZVNPDFView::pageImage(int page, const QSize& pixelSize) const
{
    auto found = cache_.find(page);
    if (found != cache_.end() && found->size() == pixelSize)
        return *found;
    const QSizeF points = document_->page(page).size();
    QImage image = document_->page(page).render(72.0 * pixelSize.width() / points.width());
    if (image.size() != pixelSize && !image.isNull())
        image = image.scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A long document keeps only the pages around the view.
    if (cache_.size() > 12)
        cache_.clear();
    // Replaces an image of the same page in another size. The check above runs before the
    // insertion, so at most 13 images are held.
    cache_.insert(page, image);
    return image;
}

void ZVNPDFView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!document_)
        return;
    const QPoint offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QRect visible = viewport()->rect();
    const qreal ratio = viewport()->devicePixelRatioF();
    for (int page = 0; page < pageRects_.size(); ++page) {
        const QRect rect = pageRects_.at(page).translated(offset);
        if (!rect.intersects(visible))
            continue;
        painter.fillRect(rect.adjusted(2, 2, 2, 2), QColor(0, 0, 0, 60));
        // Rendered in device pixels and drawn in logical ones: 600 logical pixels at a ratio of
        // 1.5 take an image 900 wide, which setDevicePixelRatio() brings back to 600 when drawn.
        const QSize pixels(int(std::lround(rect.width() * ratio)), int(std::lround(rect.height() * ratio)));
        QImage image = pageImage(page, pixels);
        if (image.isNull()) {
            painter.fillRect(rect, Qt::white);
            continue;
        }
        image.setDevicePixelRatio(ratio);
        painter.drawImage(rect.topLeft(), image);
    }
}

void ZVNPDFView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (fitWidth_)
        fitToWidth();
    // Needed after fitting too: when only the height changed, the fitted scale is the same and
    // applyScale() returns before it rebuilds anything, but the vertical range still depends on
    // the height.
    updateGeometryOfPages();
}

void ZVNPDFView::scrollContentsBy(int, int)
{
    // The base class leaves the moving of the content to this method; paintEvent() reads the
    // scroll bars, so a repaint is enough.
    viewport()->update();
}

void ZVNPDFView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        nextPage();
        return;
    case Qt::Key_PageUp:
        previousPage();
        return;
    case Qt::Key_Home:
        goToPage(0);
        return;
    case Qt::Key_End:
        goToPage(int(pageRects_.size()) - 1);
        return;
    case Qt::Key_Plus:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

bool ZVNPDFView::print(QPrinter* printer) const
{
    if (!document_ || !printer || document_->pageCount() == 0)
        return false;
    const int count = document_->pageCount();
    int first = 0;
    int last = count - 1;
    // The printer counts from 1, the document from 0. Pages 3 to 5 of 10 become 2 to 4; a missing
    // end means the last page, and a start beyond the end prints the last page.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = std::min(printer->fromPage(), count) - 1;
        last = std::clamp(printer->toPage() > 0 ? printer->toPage() : count, first + 1, count) - 1;
    }
    // Printed into a file, the pages are the document's own, stamps laid over them: text that reads and
    // searches, at the document's size.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        std::unique_ptr<PdfPages> pages = PdfPages::fromData(document_->dataWithStamps());
        if (!pages)
            return false;
        // From the back, so that the numbers of the pages still to remove do not shift. For 2 to 4
        // of 10, pages 9 down to 5 go, then page 0 twice.
        for (int page = count - 1; page > last; --page)
            pages->removePage(page);
        for (int page = 0; page < first; ++page)
            pages->removePage(0);
        return pages->write(printer->outputFileName());
    }
    // On paper, each page is drawn as vectors, fitted to the sheet, its stamp over it.
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    const QRect area = painter.viewport();
    const double resolution = printer->resolution();
    for (int page = first; page <= last; ++page) {
        // The painter starts on the first sheet by itself; a new one is asked for only between
        // pages. A page without a size leaves its sheet blank.
        if (page > first && !printer->newPage())
            return false;
        const ZVNPDFPage& shown = document_->page(page);
        const QSizeF points = shown.size();
        if (points.isEmpty())
            continue;
        // Page size in device pixels at true size, compared with the sheet. 612 x 792 points at
        // 600 dpi are 5100 x 6600; an area of 2550 x 6600 gives 0.5, so the page is drawn at 300
        // dpi. Small pages are enlarged in the same way.
        const double fit = std::min(area.width() / (points.width() * resolution / 72.0),
                                    area.height() / (points.height() * resolution / 72.0));
        document_->pdf().paintPage(page, painter, resolution * fit);
        if (!shown.hasStamp())
            continue;
        painter.save();
        // The stamp is drawn in points, so the painter is scaled from points to the fitted page;
        // restore() keeps that scale from the next page.
        painter.scale(resolution * fit / 72.0, resolution * fit / 72.0);
        ZVNPDFPage::drawStamp(painter, points, shown.stampText());
        painter.restore();
    }
    return painter.end();
}
