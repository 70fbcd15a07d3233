/*
 * Draws bill pages with a stamp over them and writes the stamped document out.
 * ZVNPDFPage::drawStamp() paints the stamp in page points: draw() and render() put it over a
 * raster of the page, while dataWithStamps() lays it as a one-page PDF over the original page. The
 * pages borrow the document's PdfDocument, so they are usable only while their ZVNPDFDocument
 * lives. The stamp renderers are shared between threads behind one mutex.
 */
#include "bills/ZVNPDFDocument.h"

#include "foundation/ApplicationIdentity.h"
#include "foundation/ZVNFonts.h"
#include "platform/AtomicFile.h"
#include "platform/PdfDocument.h"
#include "platform/PdfPages.h"

#include <QBuffer>
#include <QHash>
#include <QMutex>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgRenderer>
#include <QTextOption>

namespace {

QString pdfStampResource()
{
    // A language other than these three ends as "english", so the resource name is one of four.
    QString language = interfaceLanguageName();
    if (language != QLatin1String("french") && language != QLatin1String("german") &&
        language != QLatin1String("italian"))
        language = QStringLiteral("english");
    return QStringLiteral(":/stamps/ZVNPaidStamp-%1.svg").arg(language);
}

// The renderer of one stamp file, made on first use and kept for the run; QSvgRenderer is not reentrant,
// so drawing goes through the lock (pages are drawn on the main thread and, when written, on any).
struct PdfStampRenderer
{
    QMutex mutex;
    QHash<QString, QSvgRenderer*> renderers;

    // Call with the mutex held, and keep holding it while the result is used. The reference into
    // the hash stores a new renderer at once; one whose file fails to load is kept too and not
    // tried again.
    QSvgRenderer* renderer(const QString& resource)
    {
        QSvgRenderer*& found = renderers[resource];
        if (!found)
            found = new QSvgRenderer(resource);
        return found;
    }
};

PdfStampRenderer& pdfStampRenderers()
{
    static PdfStampRenderer* shared = new PdfStampRenderer; // kept for the run, as the stamp is
    return *shared;
}

} // namespace

bool ZVNPDFPage::hasStamp() const
{
    // Only a single space is taken as no text: two spaces do stamp the page.
    return !stampText_.isEmpty() && stampText_ != QLatin1String(" ");
}

QSizeF ZVNPDFPage::size() const
{
    return pdf_->pageSize(index_);
}

QSizeF ZVNPDFPage::stampSize()
{
    PdfStampRenderer& shared = pdfStampRenderers();
    QMutexLocker lock(&shared.mutex);
    const QSvgRenderer* renderer = shared.renderer(pdfStampResource());
    // Without a valid stamp file the text is still laid out, as if on a stamp of 200 x 100 points.
    return renderer->isValid() ? renderer->viewBoxF().size() : QSizeF(200, 100);
}

QColor ZVNPDFPage::stampTextColor()
{
    return QColor::fromRgbF(1, 0, 0, 0.7f);
}

QFont ZVNPDFPage::stampFont()
{
    return ZVNFonts::zolVanStampFont();
}

QRectF ZVNPDFPage::stampRect(const QSizeF& pageSize, const QSizeF& stampSize)
{
    return QRectF((pageSize.width() - stampSize.width()) / 2, 20, stampSize.width(), stampSize.height());
}

QRectF ZVNPDFPage::stampTextRect(const QSizeF& pageSize, const QSizeF& stampSize)
{
    const QRectF image = stampRect(pageSize, stampSize);
    return image.translated(7, 46);
}

void ZVNPDFPage::drawStamp(QPainter& painter, const QSizeF& pageSize, const QString& text)
{
    // Taken before the block below: stampSize() locks the same mutex, which is not recursive, so
    // calling it under the lock would hang.
    const QSizeF size = stampSize();
    {
        PdfStampRenderer& shared = pdfStampRenderers();
        QMutexLocker lock(&shared.mutex);
        shared.renderer(pdfStampResource())->render(&painter, stampRect(pageSize, size));
    }
    painter.save();
    painter.setPen(stampTextColor());
    painter.setFont(stampFont());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WordWrap);
    // The text box begins 7 points into the stamp and is as wide as the stamp, so a long line (a grouped
    // IBAN) ran over the stamp's right border: lines wrap as far inside on the right as they start on the left.
    QRectF textRect = stampTextRect(pageSize, size);
    // On a page 595 points wide a stamp of 200 points runs from 197.5 to 397.5 and its text from
    // 204.5 to 390.5, 7 points inside on either side.
    textRect.setRight(stampRect(pageSize, size).right() - (textRect.left() - stampRect(pageSize, size).left()));
    painter.drawText(textRect, text, option);
    painter.restore();
}

void ZVNPDFPage::draw(QPainter& painter, const QRectF& target) const
{
    const QSizeF points = size();
    if (points.isEmpty() || target.isEmpty())
        return;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Aims at one image pixel per device pixel: a page of 595 points drawn 1190 wide at a device
    // ratio of 2 is rendered at 72 * 2 * 2 = 288 dpi.
    const double dpi = 72.0 * target.width() / points.width() * scale;
    const QImage image = pdf_->renderPage(index_, dpi);
    painter.drawImage(target, image);
    if (!hasStamp())
        return;
    painter.save();
    // From here the painter counts in page points from the target's corner, as drawStamp()
    // expects.
    painter.translate(target.topLeft());
    painter.scale(target.width() / points.width(), target.height() / points.height());
    drawStamp(painter, points, stampText_);
    painter.restore();
}

QImage ZVNPDFPage::render(double dpi) const
{
    QImage image = pdf_->renderPage(index_, dpi);
    if (image.isNull() || !hasStamp())
        return image;
    const QSizeF points = size();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Scaled by the pixels really made, not by dpi / 72: sides are cut to whole pixels, so at 300
    // dpi 595 points become 2479 pixels and the factor is 4.1664.
    painter.scale(image.width() / points.width(), image.height() / points.height());
    drawStamp(painter, points, stampText_);
    return image;
}

QRectF ZVNPDFPage::codingLineRect(const QSizeF& pageSize, const QRectF& match)
{
    // No match counts as a match of no size at the bottom edge.
    const QRectF bounds = match.isNull() ? QRectF(0, pageSize.height(), 0, 0) : match;
    // On a page of 595 x 842 points the strip starts at x = 173. A match 10 points high at y = 780
    // gives 774 to 792; no match gives a strip 8 points high from 836.
    return QRectF(pageSize.width() - 422, bounds.top() - 6, 422, bounds.height() + 8);
}

QRectF ZVNPDFPage::firstCodingLineRectInPageWithPDFSelection(const QRectF& match) const
{
    return codingLineRect(size(), match);
}

ZVNPDFDocument::ZVNPDFDocument(std::unique_ptr<PdfDocument> pdf) : pdf_(std::move(pdf))
{
    pages_.reserve(size_t(pdf_->pageCount()));
    for (int index = 0; index < pdf_->pageCount(); ++index)
        pages_.push_back(ZVNPDFPage(pdf_.get(), index));
}

// Defined here, where PdfDocument is a complete type: unique_ptr needs that to delete it.
ZVNPDFDocument::~ZVNPDFDocument() = default;

std::unique_ptr<ZVNPDFDocument> ZVNPDFDocument::open(const QString& path, QString* error)
{
    auto pdf = PdfDocument::open(path, error);
    return pdf ? std::unique_ptr<ZVNPDFDocument>(new ZVNPDFDocument(std::move(pdf))) : nullptr;
}

std::unique_ptr<ZVNPDFDocument> ZVNPDFDocument::fromData(const QByteArray& data, QString* error)
{
    auto pdf = PdfDocument::fromData(data, error);
    return pdf ? std::unique_ptr<ZVNPDFDocument>(new ZVNPDFDocument(std::move(pdf))) : nullptr;
}

void ZVNPDFDocument::setStampTextOnEveryPage(const QString& text)
{
    for (ZVNPDFPage& page : pages_)
        page.setStampText(text);
}

namespace {

// A one-page PDF of `pageSize` points holding only the stamp: laid over a bill page, it keeps the page's
// own text and vectors as they are.
QByteArray pdfStampOverlay(const QSizeF& pageSize, const QString& text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dpi a device unit is one point, so drawStamp() needs no scaling.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(pageSize, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    ZVNPDFPage::drawStamp(painter, pageSize, text);
    // Ending the painter completes the PDF; until then the bytes are only part of a document.
    painter.end();
    return bytes;
}

} // namespace

QByteArray ZVNPDFDocument::dataWithStamps(QString* error) const
{
    const bool anyStamp =
        std::any_of(pages_.begin(), pages_.end(), [](const ZVNPDFPage& p) { return p.hasStamp(); });
    if (!anyStamp)
        return pdf_->data();
    auto pages = PdfPages::fromData(pdf_->data(), error);
    if (!pages)
        return QByteArray();
    for (const ZVNPDFPage& page : pages_) {
        if (!page.hasStamp())
            continue;
        // Each stamped page gets an overlay of its own size and text. One failure drops the whole
        // result, so a partly stamped document is not returned.
        const auto overlay = PdfPages::fromData(pdfStampOverlay(page.size(), page.stampText()), error);
        if (!overlay || !pages->overlay(*overlay, page.index(), error))
            return QByteArray();
    }
    return pages->toData(error);
}

bool ZVNPDFDocument::writeWithStamps(const QString& path, QString* error) const
{
    const QByteArray bytes = dataWithStamps(error);
    // The bytes are complete before the file is opened, so a failed stamping does not touch the
    // path.
    if (bytes.isEmpty())
        return false;
    AtomicFile file(path);
    // A short write counts as a failure too, and commit() is reached only once all bytes are
    // written.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("The PDF file %1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
