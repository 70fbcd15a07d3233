// A PDF read for its text: how many pages it has, the text of a page, the text inside a rectangle of a page
// and where a text stands. Used to find the account of an e-document and to read bills.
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
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

class PdfDocument
{
public:
    struct Match
    {
        int page = -1; // counted from 0
        QRectF bounds; // in points, top-left origin
    };

    // The largest file that is opened: bank statements and bills are far smaller.
    static constexpr qint64 maximumFileSize() { return qint64(64) * 1024 * 1024; }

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

private:
    struct Private;
    explicit PdfDocument(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d_;
};
