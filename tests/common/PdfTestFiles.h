// Small PDFs for the tests of PDF reading, rendering and page work: pages drawn with QPdfWriter (painter
// units are points, origin top left) and hand-made files for what the writer cannot make (document
// information of any shape, encryption).
#pragma once

#include "platform/PdfPages.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <functional>

namespace pdftest {

// One page per drawing routine, each of `points` size.
inline QByteArray drawnPdf(const QList<std::function<void(QPainter&)>>& pages,
                           const QSizeF& points = QSizeF(595, 842))
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    for (qsizetype index = 0; index < pages.size(); ++index) {
        if (index > 0)
            writer.newPage();
        if (pages.at(index))
            pages.at(index)(painter);
    }
    painter.end();
    return bytes;
}

// One document of the given one-page PDFs, page after page. QPdfWriter takes two 16 MiB buffers for every
// page, which the address sanitizer makes cost some 50 ms a page: a long document of a few distinct pages is
// drawn once per distinct page and joined here.
inline QByteArray joinedPdf(const QList<QByteArray>& onePagePdfs)
{
    std::unique_ptr<PdfPages> joined;
    for (const QByteArray& bytes : onePagePdfs) {
        auto part = PdfPages::fromData(bytes);
        if (!part)
            return {};
        if (!joined)
            joined = std::move(part);
        else if (!joined->append(*part))
            return {};
    }
    return joined ? joined->toData() : QByteArray();
}

// A PDF of the numbered objects (1 is the catalog) with `trailerExtra` added to the trailer dictionary.
inline QByteArray rawPdf(const QList<QByteArray>& objects, const QByteArray& trailerExtra = QByteArray())
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R " + trailerExtra +
           " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// One empty page of `width` x `height` points with `info` as the document information dictionary.
inline QByteArray rawPdfWithInfo(const QByteArray& info, int width = 595, int height = 842)
{
    return rawPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(width) + " " +
                       QByteArray::number(height) + "] >>",
                   info},
                  "/Info 4 0 R");
}

// A PDF with the standard security handler whose check value matches no password.
inline QByteArray encryptedPdf()
{
    return rawPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>",
         "<< /Filter /Standard /V 1 /R 2 /P -4 /O <" + QByteArray(64, 'a') + "> /U <" + QByteArray(64, 'b') +
             "> >>"},
        "/Encrypt 4 0 R /ID [<0123456789abcdef0123456789abcdef> <0123456789abcdef0123456789abcdef>]");
}

// The full path of a system tool, or an empty text when it is not installed.
inline QString tool(const QString& name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// Runs a tool to its end; its standard output, or a null text when it cannot run or fails.
inline QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return QByteArray();
    if (exitCode)
        *exitCode = process.exitCode();
    return process.readAllStandardOutput() + process.readAllStandardError();
}

// The image pdftoppm makes of the page (counted from 1) at `dpi`; null without pdftoppm.
inline QImage pdftoppm(const QString& pdfPath, int page, int dpi, const QString& folder)
{
    const QString program = tool(QStringLiteral("pdftoppm"));
    if (program.isEmpty())
        return QImage();
    const QString prefix = folder + QStringLiteral("/page");
    QProcess process;
    process.start(program, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                            QString::number(page), QStringLiteral("-l"), QString::number(page),
                            QStringLiteral("-singlefile"), pdfPath, prefix});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return QImage();
    return QImage(prefix + QStringLiteral(".ppm"));
}

} // namespace pdftest
