/*
 * Turns clipboard bytes into a PDF file on disk. The test for pasting and the write go through the
 * same format list, so a clipboard that passes the test also finds its format in the write. The
 * write takes the first listed format present, checks the bytes, draws an image onto a page, and
 * touches the disk last. Each refusal returns early with an error text and a null path.
 */
#include "mainwindow/ZVNPasteAsBill.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

namespace ZVNPasteAsBill {

namespace {

// A folder of the user's own: pasted bills wait there until they are read.
bool pasteAsBillPrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // Replaces the folder's whole permission set on each paste, also when the folder was there
    // before. The execute right lets the owner reach files inside it.
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The page drawn at 72 dots per inch, so that one unit is one point of the A4 page.
QByteArray pasteAsBillPdfOfImage(const QImage& image)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("Zolvan+"));
    QPainter painter(&writer);
    // A 1000 × 1000 image becomes 595 × 595 and starts 123.5 points down, (842 - 595) / 2; smaller
    // images are enlarged too.
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(595, 842), Qt::KeepAspectRatio);
    const QRectF target(QPointF((595 - fitted.width()) / 2, (842 - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    // Ending the painter completes the PDF, so it must come before the bytes are returned.
    painter.end();
    return pdf;
}

} // namespace

const QStringList& acceptedFormats()
{
    static const QStringList formats = {QStringLiteral("application/pdf"), QStringLiteral("image/png"),
                                        QStringLiteral("image/jpeg")};
    return formats;
}

bool canPaste(const QMimeData& mime)
{
    for (const QString& format : acceptedFormats())
        if (mime.hasFormat(format))
            return true;
    return false;
}

Written writeBillFromMimeData(const QMimeData& mime, const QString& folder)
{
    Written written;
    QString format;
    for (const QString& candidate : acceptedFormats())
        if (mime.hasFormat(candidate)) {
            format = candidate;
            break;
        }
    if (format.isEmpty()) {
        written.error = QStringLiteral("The clipboard holds no PDF, PNG or JPEG.");
        return written;
    }
    const QByteArray data = mime.data(format);
    if (data.isEmpty() || data.size() > maxClipboardBytes) {
        written.error = QStringLiteral("The clipboard's %1 is empty or larger than 64 MB.").arg(format);
        return written;
    }
    QByteArray pdf = data;
    if (format != QLatin1String("application/pdf")) {
        QImage image;
        if (!image.loadFromData(data, format == QLatin1String("image/png") ? "PNG" : "JPEG") || image.isNull()) {
            written.error = QStringLiteral("The clipboard's image cannot be read.");
            return written;
        }
        pdf = pasteAsBillPdfOfImage(image);
        // Set before the file exists, so a later failure returns it true with a null path.
        written.fromImage = true;
    } else if (!data.startsWith("%PDF-")) {
        written.error = QStringLiteral("The clipboard's PDF is not a PDF file.");
        return written;
    }
    if (!pasteAsBillPrivateFolder(folder)) {
        written.error = QStringLiteral("The folder %1 cannot be made.").arg(folder);
        return written;
    }
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("Pasted bill XXXXXX.pdf")));
    // Otherwise the file would be deleted when this function returns.
    file.setAutoRemove(false);
    // The flush brings out write errors still held in the buffer. With automatic removal off, a
    // half-written file has to be removed here.
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush()) {
        written.error = QStringLiteral("The pasted bill could not be written: %1").arg(file.errorString());
        file.remove();
        return written;
    }
    written.path = file.fileName();
    return written;
}

} // namespace ZVNPasteAsBill
