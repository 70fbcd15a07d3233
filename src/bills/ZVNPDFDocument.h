// Bill files as documents whose pages carry the paid stamp: a page with a stamp text shows the stamp image
// of the interface language, centred 20 points below its top edge, with the text laid out over its lower
// part in red at 70 % opacity, wherever the page is drawn (on screen, in print, when written out). A page
// also gives the strip in which the code line of a Swiss paper slip is looked for.
//
// Positions are in points with the origin at the top left corner of the page and y running down, as
// PdfDocument reads pages.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

class PdfDocument;
class QPainter;

class ZVNPDFPage
{
public:
    // The stamp text; a null text, an empty one or a single space " " means no stamp.
    const QString& stampText() const { return stampText_; }
    void setStampText(const QString& text) { stampText_ = text; }
    bool hasStamp() const;

    int index() const { return index_; }
    QSizeF size() const;

    // The page and its stamp drawn into `target` (points of the page scaled to the rectangle).
    void draw(QPainter& painter, const QRectF& target) const;
    // The page and its stamp rendered opaque at `dpi` (limits as PdfDocument::renderPage()).
    QImage render(double dpi) const;

    // The stamp image of the interface language, vector-drawn; its size in points is stampSize().
    static QSizeF stampSize();
    static QColor stampTextColor();
    static QFont stampFont();
    // Where the stamp image stands on a page of `pageSize`: centred, its top edge 20 points below the top.
    static QRectF stampRect(const QSizeF& pageSize, const QSizeF& stampSize);
    // The frame the stamp text is laid out in: 7 points right of the image and 46 points lower.
    static QRectF stampTextRect(const QSizeF& pageSize, const QSizeF& stampSize);
    // The stamp with its text drawn on a page of `pageSize` (painter in page points).
    static void drawStamp(QPainter& painter, const QSizeF& pageSize, const QString& text);

    // The strip of the page where the code line around a text match stands: the right-hand 422 points,
    // from 2 points below the match to 6 points above its top. A null match stands for no match.
    QRectF firstCodingLineRectInPageWithPDFSelection(const QRectF& match) const;
    static QRectF codingLineRect(const QSizeF& pageSize, const QRectF& match);

private:
    friend class ZVNPDFDocument;
    ZVNPDFPage(const PdfDocument* pdf, int index) : pdf_(pdf), index_(index) {}

    const PdfDocument* pdf_;
    int index_;
    QString stampText_;
};

class ZVNPDFDocument
{
public:
    // Null with the reason for anything PdfDocument refuses.
    static std::unique_ptr<ZVNPDFDocument> open(const QString& path, QString* error = nullptr);
    static std::unique_ptr<ZVNPDFDocument> fromData(const QByteArray& data, QString* error = nullptr);
    ~ZVNPDFDocument();

    int pageCount() const { return int(pages_.size()); }
    ZVNPDFPage& page(int index) { return pages_.at(size_t(index)); }
    const ZVNPDFPage& page(int index) const { return pages_.at(size_t(index)); }
    const PdfDocument& pdf() const { return *pdf_; }

    void setStampTextOnEveryPage(const QString& text);

    // The document as PDF bytes with the stamps drawn over their pages; the original bytes when no page has
    // a stamp. Empty, with the reason, when it cannot be written.
    QByteArray dataWithStamps(QString* error = nullptr) const;
    // Written atomically.
    bool writeWithStamps(const QString& path, QString* error = nullptr) const;

private:
    explicit ZVNPDFDocument(std::unique_ptr<PdfDocument> pdf);
    std::unique_ptr<PdfDocument> pdf_;
    std::vector<ZVNPDFPage> pages_;
};
