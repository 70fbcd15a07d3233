// Writes NoPaymentPDF.<lang>.pdf into a folder for each of the four interface languages: one A4 page with a
// title and a sentence from the string table LocalizedPrinting.<lang>.json, drawn in the printed pages'
// fonts. Usage: zolvan-nopayment-pdf <strings folder> <output folder>
#include "foundation/ZVNFonts.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Goes through the languages one at a time: load the table, take the title and sentence from it,
// draw the page and commit the file. A table that cannot be opened or parsed becomes an empty
// object here, which main then reports as missing texts. The first failure stops the run with exit
// code 1, leaving the pages of earlier languages in place.
QJsonObject noPaymentTexts(const QString& folder, const QString& language)
{
    QFile file(QDir(folder).filePath(QStringLiteral("LocalizedPrinting.%1.json").arg(language)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeNoPaymentPdf(const QString& path, const QString& title, const QString& text)
{
    // Output goes to a temporary file that replaces the target only on commit, so a failed run
    // never leaves half a page under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // Writer and painter live in this inner block so that both are gone before the commit
        // below.
        QPdfWriter writer(&file);
        // At 72 dpi a painter unit equals a point, which makes 595 by 842 exactly the A4 page.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(595, 842), QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Zolvan"));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        painter.fillRect(QRectF(0, 0, 595, 842), Qt::white);
        painter.setPen(Qt::black);
        painter.setFont(ZVNFonts::zolVanPrintHeaderFont());
        // The box runs from x 71 to 524, leaving 71 points on either side of the page.
        painter.drawText(QRectF(71, 300, 453, 30), Qt::AlignHCenter | Qt::AlignBottom, title);
        painter.setFont(ZVNFonts::zolVanPrintHeaderFontStandard());
        painter.drawText(QRectF(71, 340, 453, 80), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
        QPen pen(Qt::black);
        pen.setWidthF(0.75);
        painter.setPen(pen);
        // The rule at y 333 falls between the title box, which ends at 330, and the text box,
        // which starts at 340. Moving either box means moving the line too.
        painter.drawLine(QPointF(71, 333), QPointF(524, 333));
        if (!painter.end())
            return false;
    }
    return file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which reads it while choosing the platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream err(stderr);
    // The program name counts as the first argument, so two folders make three.
    if (arguments.size() != 3) {
        err << "usage: zolvan-nopayment-pdf <strings folder> <output folder>\n";
        return 2;
    }
    QDir().mkpath(arguments[2]);
    for (const char* language : {"en", "de", "fr", "it"}) {
        const QJsonObject texts = noPaymentTexts(arguments[1], QString::fromLatin1(language));
        const QString title = texts.value(QStringLiteral("noPaymentPDFTitle")).toString();
        const QString text = texts.value(QStringLiteral("noPaymentPDFText")).toString();
        if (title.isEmpty() || text.isEmpty()) {
            err << "no texts for the language " << language << "\n";
            return 1;
        }
        const QString path =
            QDir(arguments[2]).filePath(QStringLiteral("NoPaymentPDF.%1.pdf").arg(QLatin1String(language)));
        if (!writeNoPaymentPdf(path, title, text)) {
            err << "could not write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
