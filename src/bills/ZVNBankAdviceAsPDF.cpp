#include "bills/ZVNBankAdviceAsPDF.h"

#include "foundation/ZVNFonts.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr double kAdvicePageWidth = 595;
constexpr double kAdvicePageHeight = 842;
constexpr double kAdviceIndent = 50;

} // namespace

ZVNBankAdviceAsPDF::ZVNBankAdviceAsPDF(const QString& title, const QString& body)
{
    QBuffer buffer(&pdfData_);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // One device unit is one point, so the layout's numbers are the page's.
    writer.setResolution(72);
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(kAdvicePageWidth, kAdvicePageHeight), QPageSize::Point),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setDocumentMargin(0);
    document.setTextWidth(kAdvicePageWidth);
    QTextBlockFormat paragraph;
    paragraph.setLeftMargin(kAdviceIndent);
    paragraph.setRightMargin(kAdviceIndent);
    QTextCharFormat titleFormat;
    titleFormat.setFont(ZVNFonts::zolVanBankAdviceTitleFont());
    QTextCharFormat bodyFormat;
    bodyFormat.setFont(ZVNFonts::zolVanBankAdviceTextFont());

    // Plain text only: whatever the bank wrote (tags, entities) is shown as it stands, never interpreted.
    QTextCursor cursor(&document);
    cursor.setBlockFormat(paragraph);
    cursor.setBlockCharFormat(titleFormat);
    if (!title.isNull())
        cursor.insertText(QLatin1Char('\n') + title, titleFormat);
    if (!body.isNull())
        cursor.insertText(QStringLiteral("\n\n") + body, bodyFormat);

    QPainter painter(&writer);
    const QRectF page(0, 0, kAdvicePageWidth, kAdvicePageHeight);
    painter.setClipRect(page);
    // Exactly one page: what does not fit is cut at the page's foot.
    document.drawContents(&painter, page);
    painter.end();
    buffer.close();
}
