// Writes <Name>.<lang>.pdf into a folder for each of the six placeholders of the bills window and each of
// the four interface languages: one A5 page with a framed title and a sentence from the string table
// LocalizedBillsPlaceholders.<lang>.json ("<Name>Title", "<Name>Text").
// Usage: zolvan-bills-placeholder-pdf <strings folder> <output folder>
#include "foundation/ZVNFonts.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Works through the languages in turn, loading one string table per language and then drawing a
// page for each name in this list. A name serves both as the prefix of its two string keys and as
// the start of the output file name, so renaming an entry changes both. The first missing text or
// failed write ends the run with exit code 1, and the pages finished before it stay in the output
// folder.
const char* const billsPlaceholderNames[] = {"NoSelectionPDF", "MultiSelectionPDF", "NoScannedPDF",
                                             "NoEDocumentPDF", "MultiEDocumentsPDF", "NoAbstractPDF"};

// An unreadable file and malformed JSON both come back as an empty object. The caller notices this
// when the first title turns out empty.
QJsonObject billsPlaceholderTexts(const QString& folder, const QString& language)
{
    QFile file(QDir(folder).filePath(QStringLiteral("LocalizedBillsPlaceholders.%1.json").arg(language)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Returns true only once the finished page has taken its place at the path; every earlier return
// leaves a file already there as it was.
bool writeBillsPlaceholder(const QString& path, const QString& title, const QString& text)
{
    // A5 in points. With the resolution set to 72 dpi below, one painter unit is one point, so all
    // coordinates here are points from the top left corner.
    const QSizeF page(420, 595);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    {
        // The block makes the painter, and then the writer it draws on, go out of scope before the
        // file is committed. Keep the painter declared after the writer, so that it is destroyed
        // first.
        QPdfWriter writer(&file);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(page, QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Zolvan"));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(QRectF(QPointF(0, 0), page), QColor(246, 246, 246));
        // A sheet of paper with a folded corner, drawn in grey over the title.
        const QRectF sheet(175, 150, 70, 90);
        // The sheet spans x 175 to 245, centred on the 420 wide page, and y 150 to 240. The
        // outline cuts its top right corner from (225, 150) to (245, 170).
        QPainterPath outline;
        outline.moveTo(sheet.topLeft());
        outline.lineTo(sheet.right() - 20, sheet.top());
        outline.lineTo(sheet.right(), sheet.top() + 20);
        outline.lineTo(sheet.bottomRight());
        outline.lineTo(sheet.bottomLeft());
        outline.closeSubpath();
        QPen pen(QColor(160, 160, 160));
        pen.setWidthF(2);
        painter.setPen(pen);
        painter.setBrush(Qt::white);
        painter.drawPath(outline);
        // These two strokes meet at (225, 170) and close the cut corner into a folded flap.
        painter.drawLine(QPointF(sheet.right() - 20, sheet.top()), QPointF(sheet.right() - 20, sheet.top() + 20));
        painter.drawLine(QPointF(sheet.right() - 20, sheet.top() + 20), QPointF(sheet.right(), sheet.top() + 20));
        // Four text lines at y 188, 200, 212 and 224, all above the sheet's lower edge at 240.
        for (int line = 0; line < 4; ++line)
            painter.drawLine(QPointF(sheet.left() + 12, sheet.top() + 38 + line * 12),
                             QPointF(sheet.right() - 12, sheet.top() + 38 + line * 12));
        painter.setPen(QColor(90, 90, 90));
        painter.setFont(ZVNFonts::zolVanPrintHeaderFont());
        // The title sits on the bottom of its box at y 300 and the text hangs from y 310, so the
        // gap between them stays the same whatever the font height. Only the text wraps.
        painter.drawText(QRectF(40, 260, page.width() - 80, 40), Qt::AlignHCenter | Qt::AlignBottom, title);
        painter.setFont(ZVNFonts::zolVanPrintHeaderFontStandard());
        painter.drawText(QRectF(50, 310, page.width() - 100, 120), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         text);
        if (!painter.end())
            return false;
    }
    return file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is built, because Qt picks its platform plugin
    // there. Offscreen lets the tool run without a display while fonts still work.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    QTextStream err(stderr);
    if (arguments.size() != 3) {
        err << "usage: zolvan-bills-placeholder-pdf <strings folder> <output folder>\n";
        return 2;
    }
    QDir().mkpath(arguments[2]);
    for (const char* language : {"en", "de", "fr", "it"}) {
        const QJsonObject texts = billsPlaceholderTexts(arguments[1], QString::fromLatin1(language));
        for (const char* name : billsPlaceholderNames) {
            const QString key = QString::fromLatin1(name);
            const QString title = texts.value(key + QStringLiteral("Title")).toString();
            const QString text = texts.value(key + QStringLiteral("Text")).toString();
            // A missing key or a value that is not a string also yields an empty string, so this
            // one test covers an unreadable table as well.
            if (title.isEmpty() || text.isEmpty()) {
                err << "no texts for " << name << " in the language " << language << "\n";
                return 1;
            }
            const QString path =
                QDir(arguments[2]).filePath(QStringLiteral("%1.%2.pdf").arg(key, QLatin1String(language)));
            if (!writeBillsPlaceholder(path, title, text)) {
                err << "could not write " << path << "\n";
                return 1;
            }
        }
    }
    return 0;
}
