// A PDF shown as continuous pages, one under the other, with their paid stamps: zoom, actual size (one
// point a logical pixel), fit to width, page navigation and printing. Pages are drawn at the screen's
// device pixel ratio, only while visible, and kept for their current scale. Used by the bills, check-PDFs
// and preview windows.
#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <memory>

class QPrinter;
class ZVNPDFDocument;

class ZVNPDFView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit ZVNPDFView(QWidget* parent = nullptr);
    ~ZVNPDFView() override;

    // The document shown (the view keeps it); null shows nothing.
    void setDocument(std::shared_ptr<ZVNPDFDocument> document);
    const std::shared_ptr<ZVNPDFDocument>& document() const { return document_; }

    // Logical pixels per point; 1 is actual size.
    double scale() const { return scale_; }
    void setScale(double scale);
    static constexpr double minimumScale() { return 0.1; }
    static constexpr double maximumScale() { return 8.0; }
    bool fitsWidth() const { return fitWidth_; }

    // The page whose area holds the middle of the view, counted from 0; -1 without document.
    int currentPage() const;
    // The page's rectangle in content coordinates (before scrolling).
    QRect pageRect(int page) const;

    // Sends the pages (all, or the printer's page range) to the printer, one per sheet, with their stamps:
    // into a PDF file as the document's own pages, onto paper drawn as vectors and fitted to the sheet.
    // False when nothing could be printed.
    bool print(QPrinter* printer) const;

public slots:
    void zoomIn();
    void zoomOut();
    void actualSize();
    void fitToWidth();
    void goToPage(int page);
    void nextPage();
    void previousPage();
    // Forgets the drawn pages, for a document whose stamps changed.
    void refresh();

signals:
    void scaleChanged(double scale);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateGeometryOfPages();
    void applyScale(double scale, bool fitWidth);
    QImage pageImage(int page, const QSize& pixelSize) const;

    std::shared_ptr<ZVNPDFDocument> document_;
    double scale_ = 1.0;
    bool fitWidth_ = false;
    QList<QRect> pageRects_;
    mutable QHash<int, QImage> cache_;
};
