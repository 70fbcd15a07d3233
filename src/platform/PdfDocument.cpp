#include "platform/PdfDocument.h"

#include <poppler-qt6.h>

#include "platform/PdfPages.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

namespace {

// Poppler writes every complaint about a damaged file to stderr; the caller hears of the failure through
// our own error text instead.
void pdfDocumentQuietPopplerErrors(const QString&, const QVariant&) {}

void pdfDocumentInstallErrorSink()
{
    static std::once_flag once;
    std::call_once(once, [] { Poppler::setDebugErrorFunction(pdfDocumentQuietPopplerErrors, QVariant()); });
}

void pdfDocumentSetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

struct PdfDocument::Private
{
    QByteArray bytes; // kept for the life of the document: the reader may refer to them
    std::unique_ptr<Poppler::Document> document;

    std::unique_ptr<Poppler::Page> page(int index) const
    {
        if (index < 0 || index >= document->numPages())
            return nullptr;
        return document->page(index);
    }
};

PdfDocument::PdfDocument(std::unique_ptr<Private> d) : d_(std::move(d)) {}

PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::open(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        pdfDocumentSetError(error, QStringLiteral("The PDF file %1 does not exist.").arg(path));
        return nullptr;
    }
    if (!info.isFile()) {
        pdfDocumentSetError(error, QStringLiteral("%1 is no file.").arg(path));
        return nullptr;
    }
    if (info.size() > maximumFileSize()) {
        pdfDocumentSetError(error, QStringLiteral("The PDF file %1 is larger than %2 bytes and is not read.")
                                       .arg(path)
                                       .arg(maximumFileSize()));
        return nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        pdfDocumentSetError(
            error, QStringLiteral("The PDF file %1 cannot be read: %2").arg(path, file.errorString()));
        return nullptr;
    }
    // Read at most one byte past the limit: a file that grew since the check is refused too. The buffer is
    // sized by the file, not by the limit, which would reserve the whole limit for every bill opened.
    const QByteArray bytes = file.read(std::min(file.size(), maximumFileSize()) + 1);
    return fromData(bytes, error);
}

std::unique_ptr<PdfDocument> PdfDocument::fromData(const QByteArray& data, QString* error)
{
    if (data.size() > maximumFileSize()) {
        pdfDocumentSetError(
            error, QStringLiteral("The PDF is larger than %1 bytes and is not read.").arg(maximumFileSize()));
        return nullptr;
    }
    // A PDF starts with its header within the first kilobyte; anything else is not handed to the decoder.
    if (data.left(1024).indexOf("%PDF-") < 0) {
        pdfDocumentSetError(error, QStringLiteral("The file is no PDF document."));
        return nullptr;
    }
    pdfDocumentInstallErrorSink();
    auto d = std::make_unique<Private>();
    d->bytes = data;
    d->document = Poppler::Document::loadFromData(d->bytes);
    if (d->document) {
        d->document->setRenderBackend(Poppler::Document::SplashBackend);
        d->document->setPaperColor(Qt::white);
        d->document->setRenderHint(Poppler::Document::Antialiasing, true);
        d->document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    }
    if (!d->document) {
        pdfDocumentSetError(error, QStringLiteral("The PDF document is damaged and cannot be read."));
        return nullptr;
    }
    if (d->document->isLocked()) {
        pdfDocumentSetError(error, QStringLiteral("The PDF document is protected by a password."));
        return nullptr;
    }
    if (d->document->numPages() <= 0) {
        pdfDocumentSetError(error, QStringLiteral("The PDF document has no readable page."));
        return nullptr;
    }
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(d)));
}

int PdfDocument::pageCount() const
{
    return d_->document->numPages();
}

QSizeF PdfDocument::pageSize(int page) const
{
    const auto p = d_->page(page);
    return p ? p->pageSizeF() : QSizeF();
}

QString PdfDocument::pageText(int page) const
{
    const auto p = d_->page(page);
    if (!p)
        return QString();
    // The whole page as it is shown. Asked for no rectangle, the reader cuts the text with the unturned
    // page's box, which on a page turned by a quarter leaves out whatever lies beyond its short side.
    const QSizeF size = p->pageSizeF();
    const QString text = p->text(QRectF(-1, -1, size.width() + 2, size.height() + 2));
    return text.isNull() ? QStringLiteral("") : text;
}

QString PdfDocument::textInRect(int page, const QRectF& rect) const
{
    const auto p = d_->page(page);
    if (!p)
        return QString();
    // A null rectangle would ask for the whole page: an empty band holds no text.
    if (!rect.isValid() || rect.isEmpty())
        return QStringLiteral("");
    const QString text = p->text(rect);
    return text.isNull() ? QStringLiteral("") : text;
}

QList<PdfDocument::Match> PdfDocument::find(const QString& text, bool ignoreCase) const
{
    QList<Match> matches;
    if (text.isEmpty())
        return matches;
    const Poppler::Page::SearchFlags flags =
        ignoreCase ? Poppler::Page::IgnoreCase : Poppler::Page::NoSearchFlags;
    for (int index = 0; index < pageCount(); ++index) {
        const auto p = d_->page(index);
        if (!p)
            continue;
        const QList<QRectF> rects = p->search(text, flags);
        for (const QRectF& rect : rects)
            matches.append(Match{index, rect});
    }
    return matches;
}

std::optional<PdfDocument::Match> PdfDocument::findFirst(const QString& text, bool ignoreCase) const
{
    if (text.isEmpty())
        return std::nullopt;
    const Poppler::Page::SearchFlags flags =
        ignoreCase ? Poppler::Page::IgnoreCase : Poppler::Page::NoSearchFlags;
    for (int index = 0; index < pageCount(); ++index) {
        const auto p = d_->page(index);
        if (!p)
            continue;
        const QList<QRectF> rects = p->search(text, flags);
        if (!rects.isEmpty())
            return Match{index, rects.first()};
    }
    return std::nullopt;
}

namespace {

// The pixel size of a page of `points` at `dpi`, each side cut to whole pixels, and the resolution that
// gives it: `dpi` itself, or a lower one for a page over the pixel limit. Empty for nothing drawable.
std::pair<QSize, double> pdfDocumentRenderGeometry(const QSizeF& points, double dpi)
{
    if (!(dpi > 0) || !std::isfinite(dpi) || !(points.width() > 0) || !(points.height() > 0) ||
        !std::isfinite(points.width()) || !std::isfinite(points.height()))
        return {QSize(), 0};
    const auto pixels = [&](double resolution) {
        return QSizeF(std::floor(points.width() * resolution / 72.0),
                      std::floor(points.height() * resolution / 72.0));
    };
    double resolution = dpi;
    QSizeF size = pixels(resolution);
    const double limit = double(PdfDocument::maximumRenderPixels());
    if (size.width() * size.height() > limit) {
        // Shrink as a whole; cutting to whole pixels may still leave some too many, so step down until
        // it fits.
        resolution = dpi * std::sqrt(limit / (size.width() * size.height()));
        size = pixels(resolution);
        while (size.width() * size.height() > limit) {
            resolution *= 0.999;
            size = pixels(resolution);
        }
    }
    if (size.width() < 1 || size.height() < 1)
        return {QSize(), 0};
    return {QSize(int(size.width()), int(size.height())), resolution};
}

// Paper is white and opaque whatever the renderer leaves transparent. 32-bit images are flattened in place:
// a second full page would double the peak memory of a 300-dpi render.
QImage pdfDocumentOnWhite(QImage image)
{
    const bool premultiplied = image.format() == QImage::Format_ARGB32_Premultiplied;
    if (image.format() == QImage::Format_RGB32)
        return image;
    if (!premultiplied && image.format() != QImage::Format_ARGB32) {
        QImage opaque(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        return opaque;
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 255)
                continue;
            const auto channel = [&](int value) {
                const int covered = premultiplied ? value : (value * alpha + 127) / 255;
                return std::min(255, covered + (255 - alpha));
            };
            line[x] = qRgb(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)));
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

} // namespace

QSize PdfDocument::renderSize(int page, double dpi) const
{
    return pdfDocumentRenderGeometry(pageSize(page), dpi).first;
}

QImage PdfDocument::renderPage(int page, double dpi, bool grayscale, QString* error) const
{
    const auto p = d_->page(page);
    const auto [size, resolution] = pdfDocumentRenderGeometry(p ? p->pageSizeF() : QSizeF(), dpi);
    if (!p || size.isEmpty()) {
        pdfDocumentSetError(error,
                            QStringLiteral("The page %1 cannot be drawn at %2 dpi.").arg(page + 1).arg(dpi));
        return QImage();
    }
    // The renderer rounds its own page size up; the image is cut to the size computed here.
    QImage rendered = p->renderToImage(resolution, resolution, 0, 0, size.width(), size.height());
    if (rendered.isNull()) {
        pdfDocumentSetError(error, QStringLiteral("The page %1 could not be drawn.").arg(page + 1));
        return QImage();
    }
    rendered = pdfDocumentOnWhite(std::move(rendered));
    if (grayscale)
        return rendered.convertToFormat(QImage::Format_Grayscale8);
    return rendered;
}

bool PdfDocument::paintPage(int page, QPainter& painter, double dpi, QString* error) const
{
    const auto p = d_->page(page);
    if (!p || !painter.isActive() || !(dpi > 0)) {
        pdfDocumentSetError(error, QStringLiteral("The page %1 cannot be drawn.").arg(page + 1));
        return false;
    }
    // The painting renderer draws onto the painter itself; the pictures for the screen stay with the
    // rasteriser, which draws them better.
    d_->document->setRenderBackend(Poppler::Document::QPainterBackend);
    const bool painted = p->renderToPainter(&painter, dpi, dpi);
    d_->document->setRenderBackend(Poppler::Document::SplashBackend);
    if (!painted)
        pdfDocumentSetError(error, QStringLiteral("The page %1 could not be drawn.").arg(page + 1));
    return painted;
}

PdfDocument::Metadata PdfDocument::metadata() const
{
    Metadata metadata;
    metadata.title = d_->document->title();
    metadata.keywords = d_->document->info(QStringLiteral("Keywords"));
    // The renderer answers only a text; some writers store the keywords as an array, whose last entry is
    // the one that counts.
    if (metadata.keywords.isEmpty())
        metadata.keywords = PdfPages::infoKeywordsArrayLastEntry(d_->bytes);
    metadata.creationDate = d_->document->creationDate();
    return metadata;
}

const QByteArray& PdfDocument::data() const
{
    return d_->bytes;
}
