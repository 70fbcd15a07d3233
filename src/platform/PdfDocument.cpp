#include "platform/PdfDocument.h"

#include <poppler-qt6.h>

#include <QFile>
#include <QFileInfo>
#include <mutex>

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
    // Read at most one byte past the limit: a file that grew since the check is refused too.
    const QByteArray bytes = file.read(maximumFileSize() + 1);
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
    const QString text = p->text(QRectF());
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
