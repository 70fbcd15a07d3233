// A PDF read for its text and its images: how many pages it has, the text of a page, the text inside a
// rectangle of a page, where a text stands, a page rendered at a resolution, and the document's title,
// keywords and creation date. Used to find the account of an e-document, to read and show bills.
//
// Positions are in points (1/72 inch) with the origin at the top left corner of the page and y running
// down, as the page is read. A rectangle cut "from the right edge of a label to x = 595, with the label's y
// and height" therefore means the same band whichever way a caller's source counts y.
//
// Files from outside are checked before they are decoded: a file larger than maximumFileSize() is refused
// unread, and a broken or encrypted file is refused with a clear error. A document is not shared between
// threads; several documents may be read on several threads at the same time.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class QPainter;

class PdfDocument
{
public:
    struct Match
    {
        int page = -1; // counted from 0
        QRectF bounds; // in points, top-left origin
    };

    struct Metadata
    {
        QString title;
        // The "Keywords" entry: its text, or the last text of an array of them.
        QString keywords;
        // Invalid when the document names none or a date that cannot be read.
        QDateTime creationDate;
    };

    // The largest file that is opened: bank statements and bills are far smaller.
    static constexpr qint64 maximumFileSize() { return qint64(64) * 1024 * 1024; }
    // The most pixels a rendered page has (40 megapixels, 160 MB as 32-bit pixels): a page that would be
    // larger at the resolution asked for renders at the highest resolution that fits.
    static constexpr qint64 maximumRenderPixels() { return qint64(40) * 1000 * 1000; }

    // The document of a file or of bytes; null with a reason in `error` when it is missing, too large, no
    // PDF, broken or encrypted.
    static std::unique_ptr<PdfDocument> open(const QString& path, QString* error = nullptr);
    static std::unique_ptr<PdfDocument> fromData(const QByteArray& data, QString* error = nullptr);

    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    int pageCount() const;
    // The page's size in points; empty for a page that does not exist.
    QSizeF pageSize(int page) const;
    // The page's text in reading order; a null text for a page that does not exist.
    QString pageText(int page) const;
    // The text of the words that lie inside the rectangle, in reading order; a null text for a page that
    // does not exist.
    QString textInRect(int page, const QRectF& rect) const;

    // Every occurrence of the text, page by page and top to bottom; matching respects letter case unless
    // `ignoreCase` is set. An empty text finds nothing.
    QList<Match> find(const QString& text, bool ignoreCase = false) const;
    // The first occurrence, or nothing.
    std::optional<Match> findFirst(const QString& text, bool ignoreCase = false) const;

    // The pixel size of the page rendered at `dpi`: its size in points times dpi / 72, each cut to a
    // whole number (an A4 page of 595 x 842 points gives 2479 x 3508 at 300 dpi), made smaller as a whole
    // when it exceeds maximumRenderPixels(). Empty for a page that does not exist or a dpi not above 0.
    QSize renderSize(int page, double dpi) const;
    // The page as an opaque image (Format_RGB32, or Format_Grayscale8 when `grayscale`) of renderSize():
    // transparent parts come out white, as on paper. A null image, with the reason in `error`, for a page
    // that does not exist, a dpi not above 0 or a page the renderer cannot draw.
    QImage renderPage(int page, double dpi, bool grayscale = false, QString* error = nullptr) const;

    // The page drawn as vectors onto a begun painter, `dpi` device pixels to the inch, its top left corner
    // at the device's origin (the renderer sets the painter's transformation itself, so one set beforehand
    // does not move or scale the page). Lines and text stay sharp at any printer's resolution and nothing
    // becomes a picture larger than the page's own images; text comes out as the outlines of its letters.
    // False, with the reason in `error`, for a page that does not exist, a dpi not above 0 or a page the
    // renderer cannot draw.
    bool paintPage(int page, QPainter& painter, double dpi, QString* error = nullptr) const;

    Metadata metadata() const;
    // The bytes the document was read from.
    const QByteArray& data() const;

private:
    struct Private;
    explicit PdfDocument(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d_;
};
