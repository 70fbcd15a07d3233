/*
 * Edits the pages of a PDF held in memory through qpdf and writes the result back. Paths, bytes
 * and lists of paths all end in one parse that checks size, header, encryption and pages, so an
 * object exists only around a document that passed. Each editing call fetches the page list
 * afresh, so page numbers mean the pages as the previous call left them. Sources that gave pages
 * or a stamp are kept alive beside the edited document, because qpdf may read their streams only
 * when the result is written. Exceptions of qpdf end in the methods here and become a message with
 * a false, zero, null or empty result.
 */
#include "platform/PdfPages.h"

#include "platform/AtomicFile.h"
#include "platform/PdfDocument.h"

// The library's legacy smart pointer is not used here; its transition warning is answered once.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <vector>

namespace {

// Does nothing for a caller that passed no place for the text, so failures can be reported without
// a test at each spot.
void pdfPagesSetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString pdfPagesReason(const std::exception& exception)
{
    return QString::fromUtf8(exception.what());
}

// The bytes and the parsed document together: the parser reads from the bytes for as long as it lives.
struct PdfPagesSource
{
    // Must stand before the parser: members are destroyed in reverse order, so the bytes outlast
    // the object reading them.
    QByteArray bytes;
    QPDF pdf;
};

// Runs the checks from cheap to dear and hands out shared ownership, since a document whose pages
// were copied elsewhere must live on there after its own PdfPages is gone.
std::shared_ptr<PdfPagesSource> pdfPagesParse(const QByteArray& data, QString* error)
{
    // Needed again for bytes that came from a file: one that grew past the limit arrives here cut
    // to limit plus one. 67108864 bytes pass, 67108865 are refused.
    if (data.size() > PdfDocument::maximumFileSize()) {
        pdfPagesSetError(error, QStringLiteral("The PDF is larger than %1 bytes and is not read.")
                                    .arg(PdfDocument::maximumFileSize()));
        return nullptr;
    }
    // The marker may follow some leading bytes but must lie whole within the first 1024, so it
    // starts at offset 1019 at the latest.
    if (data.left(1024).indexOf("%PDF-") < 0) {
        pdfPagesSetError(error, QStringLiteral("The file is no PDF document."));
        return nullptr;
    }
    auto source = std::make_shared<PdfPagesSource>();
    // Stored before parsing, because the parser is given the address of these bytes and makes no
    // copy.
    source->bytes = data;
    try {
        // Without this qpdf prints its warnings about repairable damage to the error output.
        source->pdf.setSuppressWarnings(true);
        source->pdf.processMemoryFile("PDF", source->bytes.constData(), size_t(source->bytes.size()));
        // An encrypted file that opens without asking for a password parses with no exception, so
        // encryption has to be asked for explicitly.
        if (source->pdf.isEncrypted()) {
            pdfPagesSetError(error, QStringLiteral("The PDF document is protected by a password."));
            return nullptr;
        }
        // Walks the page tree now, so damage in it shows while opening and not at the first edit.
        if (QPDFPageDocumentHelper(source->pdf).getAllPages().empty()) {
            pdfPagesSetError(error, QStringLiteral("The PDF document has no readable page."));
            return nullptr;
        }
    } catch (const std::exception& exception) {
        pdfPagesSetError(error, QStringLiteral("The PDF document is damaged and cannot be read: %1")
                                    .arg(pdfPagesReason(exception)));
        return nullptr;
    }
    return source;
}

// `ok` tells a failure from an empty file: an empty file returns no bytes with `ok` true and is
// then refused by pdfPagesParse as no PDF.
QByteArray pdfPagesReadFile(const QString& path, QString* error, bool* ok)
{
    *ok = false;
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        pdfPagesSetError(error, QStringLiteral("The PDF file %1 does not exist.").arg(path));
        return QByteArray();
    }
    if (info.size() > PdfDocument::maximumFileSize()) {
        pdfPagesSetError(error, QStringLiteral("The PDF file %1 is larger than %2 bytes and is not read.")
                                    .arg(path)
                                    .arg(PdfDocument::maximumFileSize()));
        return QByteArray();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        pdfPagesSetError(error,
                         QStringLiteral("The PDF file %1 cannot be read: %2").arg(path, file.errorString()));
        return QByteArray();
    }
    *ok = true;
    // One byte past the smaller of the file and the limit: a file that grew since the check is refused.
    return file.read(std::min(file.size(), PdfDocument::maximumFileSize()) + 1);
}

} // namespace

struct PdfPages::Private
{
    // Compared by address in append() and overlayPages() to tell this document's own pages from
    // those of another.
    std::shared_ptr<PdfPagesSource> main;
    // Documents whose pages or stamp were copied in: their objects are read when the result is written.
    std::vector<std::shared_ptr<PdfPagesSource>> foreign;

    // Const only for the holder: the returned handles refer to the live page objects, so changing
    // one changes the document. Fetch the list anew after pages were added or removed.
    std::vector<QPDFPageObjectHelper> pages() const
    {
        return QPDFPageDocumentHelper(main->pdf).getAllPages();
    }
};

PdfPages::PdfPages(std::unique_ptr<Private> d) : d_(std::move(d)) {}

PdfPages::~PdfPages() = default;

std::unique_ptr<PdfPages> PdfPages::fromData(const QByteArray& data, QString* error)
{
    auto source = pdfPagesParse(data, error);
    if (!source)
        return nullptr;
    auto d = std::make_unique<Private>();
    d->main = std::move(source);
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<PdfPages>(new PdfPages(std::move(d)));
}

std::unique_ptr<PdfPages> PdfPages::open(const QString& path, QString* error)
{
    bool ok = false;
    const QByteArray bytes = pdfPagesReadFile(path, error, &ok);
    return ok ? fromData(bytes, error) : nullptr;
}

std::unique_ptr<PdfPages> PdfPages::join(const QStringList& paths, QString* error)
{
    if (paths.isEmpty()) {
        pdfPagesSetError(error, QStringLiteral("No PDF file to join."));
        return nullptr;
    }
    // The first file's document becomes the result and the others only give their pages, so what
    // belongs to the document as a whole comes from the first file.
    auto joined = open(paths.first(), error);
    // A first file that failed to open leaves `joined` null; the loop is then skipped and null
    // returned with the reason open() set.
    for (qsizetype index = 1; joined && index < paths.size(); ++index) {
        const auto next = open(paths.at(index), error);
        if (!next || !joined->append(*next, error))
            return nullptr;
    }
    return joined;
}

int PdfPages::pageCount() const
{
    try {
        return int(d_->pages().size());
    } catch (const std::exception&) {
        return 0;
    }
}

bool PdfPages::append(const PdfPages& other, QString* error)
{
    try {
        QPDFPageDocumentHelper helper(d_->main->pdf);
        // Taken first, so a document appended to itself adds each of its pages once.
        const std::vector<QPDFPageObjectHelper> pages = other.d_->pages();
        // `false` places each page after the last one. qpdf copies a page of another document
        // over, and duplicates one that is already here: 3 pages appended to themselves give 6.
        for (const QPDFPageObjectHelper& page : pages)
            helper.addPage(page, false);
    } catch (const std::exception& exception) {
        pdfPagesSetError(error,
                         QStringLiteral("The pages cannot be added: %1").arg(pdfPagesReason(exception)));
        return false;
    }
    // Another document must stay alive with the ones it took pages from itself, as its pages may
    // still read from those. For the document itself nothing is to be held, and the insert below
    // would take its range from the very vector it grows.
    if (other.d_->main != d_->main) {
        d_->foreign.push_back(other.d_->main);
        d_->foreign.insert(d_->foreign.end(), other.d_->foreign.begin(), other.d_->foreign.end());
    }
    return true;
}

bool PdfPages::removePage(int page, QString* error)
{
    try {
        const auto pages = d_->pages();
        if (page < 0 || size_t(page) >= pages.size()) {
            // Pages count from 0 in calls but from 1 in messages: index 5 of a five-page document
            // is reported as page 6.
            pdfPagesSetError(error, QStringLiteral("The document has no page %1.").arg(page + 1));
            return false;
        }
        if (pages.size() == 1) {
            pdfPagesSetError(error, QStringLiteral("The only page of a document cannot be removed."));
            return false;
        }
        QPDFPageDocumentHelper(d_->main->pdf).removePage(pages.at(size_t(page)));
    } catch (const std::exception& exception) {
        pdfPagesSetError(error,
                         QStringLiteral("The page cannot be removed: %1").arg(pdfPagesReason(exception)));
        return false;
    }
    return true;
}

int PdfPages::rotation(int page) const
{
    try {
        auto pages = d_->pages();
        if (page < 0 || size_t(page) >= pages.size())
            return 0;
        // Looks up the page tree too, as a page may inherit its turn from a parent node. `false`
        // asks for no private copy, since the value is only read.
        QPDFObjectHandle rotate = pages.at(size_t(page)).getAttribute("/Rotate", false);
        if (!rotate.isInteger())
            return 0;
        // Brings any stored number into 0 to 270: -90 becomes 270, 450 becomes 90, and 100, which
        // is no quarter turn, is cut to 90.
        const long long degrees = rotate.getIntValue() % 360;
        return int(degrees < 0 ? degrees + 360 : degrees) / 90 * 90;
    } catch (const std::exception&) {
        return 0;
    }
}

bool PdfPages::setRotation(int page, int degrees, QString* error)
{
    // The remainder is 0 for negative multiples too, so -90 passes and 45 or -45 does not.
    if (degrees % 90 != 0) {
        pdfPagesSetError(
            error, QStringLiteral("A page turns by quarter turns only, not by %1 degrees.").arg(degrees));
        return false;
    }
    try {
        auto pages = d_->pages();
        if (page < 0 || size_t(page) >= pages.size()) {
            pdfPagesSetError(error, QStringLiteral("The document has no page %1.").arg(page + 1));
            return false;
        }
        // The remainder of a negative number is negative in C++, hence the added turn: -90 gives
        // 270, 450 gives 90, -360 gives 0.
        const int normalised = ((degrees % 360) + 360) % 360;
        // `false` sets the angle as it is; `true` would add it to the turn the page already has.
        pages.at(size_t(page)).rotatePage(normalised, false);
    } catch (const std::exception& exception) {
        pdfPagesSetError(error,
                         QStringLiteral("The page cannot be turned: %1").arg(pdfPagesReason(exception)));
        return false;
    }
    return true;
}

bool PdfPages::overlay(const PdfPages& overlay, QString* error)
{
    return overlayPages(overlay, -1, error);
}

bool PdfPages::overlay(const PdfPages& overlay, int page, QString* error)
{
    // The range has to be checked here: overlayPages() takes a negative number as "every page",
    // and one past the end would match no page and still report success.
    if (page < 0 || page >= pageCount()) {
        pdfPagesSetError(error, QStringLiteral("The document has no page %1.").arg(page + 1));
        return false;
    }
    return overlayPages(overlay, page, error);
}

// Makes one form object of the overlay's first page and refers to it from each chosen page, so the
// stamp is stored once however many pages show it. A negative `onlyPage` chooses all pages.
bool PdfPages::overlayPages(const PdfPages& overlay, int onlyPage, QString* error)
{
    try {
        QPDF& pdf = d_->main->pdf;
        auto overlayPages = overlay.d_->pages();
        if (overlayPages.empty()) {
            pdfPagesSetError(error, QStringLiteral("The overlay has no page."));
            return false;
        }
        QPDFObjectHandle form = overlayPages.front().getFormXObjectForPage();
        // An object belongs to the document it was read from and must be copied before this one
        // may refer to it. A document laid over itself uses the form as it is.
        if (overlay.d_->main != d_->main)
            form = pdf.copyForeignObject(form);
        auto pages = d_->pages();
        for (size_t index = 0; index < pages.size(); ++index) {
            if (onlyPage >= 0 && size_t(onlyPage) != index)
                continue;
            QPDFPageObjectHelper& page = pages[index];
            QPDFObjectHandle object = page.getObjectHandle();
            // `true` gives the page its own copy when the dictionary is inherited or shared, so
            // the entry is not added to the resources of other pages.
            QPDFObjectHandle resources = page.getAttribute("/Resources", true);
            if (!resources.isDictionary()) {
                resources = QPDFObjectHandle::newDictionary();
                object.replaceKey("/Resources", resources);
            }
            QPDFObjectHandle xobjects = resources.getKey("/XObject");
            if (!xobjects.isDictionary()) {
                xobjects = QPDFObjectHandle::newDictionary();
                resources.replaceKey("/XObject", xobjects);
            }
            int suffix = 0;
            // Takes the first free number after the prefix, such as /ZvOverlay0 and then
            // /ZvOverlay1 for a second stamp, so an earlier stamp or another resource of the page
            // is not replaced.
            const std::string name = resources.getUniqueResourceName("/ZvOverlay", suffix);
            QPDFObjectHandle box = page.getMediaBox();
            if (!box.isRectangle())
                box = QPDFObjectHandle::newFromRectangle(QPDFObjectHandle::Rectangle(0, 0, 595, 842));
            // Only returns the drawing commands; the page is unchanged until they are added below.
            // The three flags undo the page's own turn and let the form shrink or grow to the box,
            // keeping its proportions.
            const std::string placement =
                page.placeFormXObject(form, name, box.getArrayAsRectangle(), true, true, true);
            // The commands refer to the form by name alone, so it must be listed under that name
            // for a reader to find it.
            xobjects.replaceKey(name, form);
            // The page's own drawing is closed in a saved graphics state, so whatever state it leaves
            // (a transformation, a clip) does not move or hide the overlay.
            page.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
            // The content now reads q, the page's drawing, Q, q, the stamp, Q. The leading line
            // break keeps this Q apart from the last token of the page's drawing.
            page.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\nq\n" + placement + "\nQ\n"), false);
        }
    } catch (const std::exception& exception) {
        pdfPagesSetError(error,
                         QStringLiteral("The overlay cannot be drawn: %1").arg(pdfPagesReason(exception)));
        return false;
    }
    if (overlay.d_->main != d_->main) {
        d_->foreign.push_back(overlay.d_->main);
        d_->foreign.insert(d_->foreign.end(), overlay.d_->foreign.begin(), overlay.d_->foreign.end());
    }
    return true;
}

QByteArray PdfPages::toData(QString* error) const
{
    try {
        QPDFWriter writer(d_->main->pdf);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        // Copies the bytes out, as the writer's buffer is released at the end of this block.
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception& exception) {
        pdfPagesSetError(error,
                         QStringLiteral("The PDF cannot be written: %1").arg(pdfPagesReason(exception)));
        return QByteArray();
    }
}

bool PdfPages::write(const QString& path, QString* error) const
{
    const QByteArray bytes = toData(error);
    // A written PDF has at least its header, so no bytes means toData() failed and has already
    // given the reason.
    if (bytes.isEmpty())
        return false;
    AtomicFile file(path);
    // The order matters: commit() is reached only when the file opened and took all the bytes, so
    // a short write does not replace the old file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        pdfPagesSetError(
            error, QStringLiteral("The PDF file %1 cannot be written: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}

QString PdfPages::infoKeywordsArrayLastEntry(const QByteArray& data)
{
    // Takes the reason of a failed parse, which is dropped: the caller learns only that there is
    // no such text.
    QString error;
    const auto source = pdfPagesParse(data, &error);
    if (!source)
        return QString();
    try {
        // A missing entry comes back as a null object and not as an exception, so a document
        // without /Info or /Keywords ends at the array test.
        QPDFObjectHandle keywords = source->pdf.getTrailer().getKey("/Info").getKey("/Keywords");
        if (!keywords.isArray())
            return QString();
        // Goes from the end and passes over entries that are no text: of "a", "b" and 7 the result
        // is "b".
        for (int index = keywords.getArrayNItems() - 1; index >= 0; --index) {
            QPDFObjectHandle item = keywords.getArrayItem(index);
            if (item.isString())
                return QString::fromStdString(item.getUTF8Value());
        }
    } catch (const std::exception&) {
    }
    return QString();
}
