#include "connectors/postfinance/ZVNXML2PDF.h"

#include "foundation/Localization.h"
#include "foundation/ZVNFonts.h"
#include "platform/DateFormat.h"
#include "platform/FileReading.h"
#include "platform/XmlDocument.h"
#include "statements/postfinance/MT940SwiftFileParserPF.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr qreal xml2pdfMargin = 12;
constexpr qreal xml2pdfTitlePoints = 14;
constexpr qreal xml2pdfTextPoints = 10;

bool xml2pdfFail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The bank writes "^" between words of its texts.
QString xml2pdfPlain(const QString& text)
{
    return QString(text).replace(QLatin1Char('^'), QLatin1Char(' ')).simplified();
}

// "yyyyMMdd" as "dd.MM.yyyy"; any other text as it stands.
QString xml2pdfDate(const QString& text)
{
    const QDateTime date = DateFormat::parse(text, QStringLiteral("yyyyMMdd"));
    return date.isValid() ? DateFormat::format(date, QStringLiteral("dd.MM.yyyy")) : text;
}

// The label of an element: its description, else its code.
QString xml2pdfLabel(const XmlNode& element)
{
    const QString description = xml2pdfPlain(element.attribute(QStringLiteral("Desc")));
    return description.isEmpty() ? xml2pdfPlain(element.attribute(QStringLiteral("Value"))) : description;
}

// The data elements of a segment in the order of the file: the elements that hold no element.
void xml2pdfLeaves(const XmlNode& node, QList<XmlNode>& leaves)
{
    const QList<XmlNode> children = node.children();
    if (children.isEmpty()) {
        leaves << node;
        return;
    }
    for (const XmlNode& child : children)
        xml2pdfLeaves(child, leaves);
}

// One element as "label: text", or whichever of the two it has.
QString xml2pdfElementText(const XmlNode& element)
{
    const QString label = xml2pdfLabel(element);
    const QString text = xml2pdfPlain(element.text());
    if (label.isEmpty() || text.isEmpty())
        return label.isEmpty() ? text : label;
    return label + QStringLiteral(": ") + text;
}

// Lays the notice out as plain text: every text goes through insertText, none is read as markup.
class NoticeLayout
{
public:
    explicit NoticeLayout(QTextDocument& document)
        : cursor_(&document)
    {
        title_.setFont(ZVNFonts::fontWithFace(ZVNFace::HelveticaNeueBold, xml2pdfTitlePoints));
        bold_.setFont(ZVNFonts::fontWithFace(ZVNFace::HelveticaNeueBold, xml2pdfTextPoints));
        text_.setFont(ZVNFonts::fontWithFace(ZVNFace::HelveticaNeue, xml2pdfTextPoints));
    }

    void heading(const MT940SwiftFileParserPF& notice)
    {
        paragraph(xml2pdfPlain(notice.titleInAVIS()), title_, 0, 8);
        line(localizedMiscString(QStringLiteral("pfNoticeDateLabel")), xml2pdfDate(notice.dateInAVIS()));
        line(QStringLiteral("IBAN"), xml2pdfPlain(notice.ibanInAVIS()));
        line(localizedMiscString(QStringLiteral("pfNoticeIdentifierLabel")),
             xml2pdfPlain(notice.identifierInAVIS()));
    }

    // The segments below a notice or a segment group, in the order of the file; a group ("SG1" ...) is set
    // apart from what precedes it.
    void segments(const XmlNode& parent)
    {
        for (const XmlNode& child : parent.children()) {
            if (child.localName().startsWith(QLatin1String("SG")) && !child.children().isEmpty()) {
                groupStarts_ = true;
                segments(child);
            } else {
                segment(child);
            }
        }
    }

private:
    void segment(const XmlNode& segment)
    {
        const QString name = segment.localName();
        QList<XmlNode> leaves;
        xml2pdfLeaves(segment, leaves);
        if (name == QLatin1String("FTX")) {
            // Free text: each line of the bank its own paragraph, under the qualifier's description.
            for (const XmlNode& leaf : leaves) {
                const QString text = xml2pdfPlain(leaf.text());
                if (leaf.localName() == QLatin1String("D_4440")) {
                    if (!text.isEmpty())
                        paragraph(text, text_);
                } else if (const QString label = xml2pdfPlain(leaf.attribute(QStringLiteral("Desc")));
                           !label.isEmpty()) {
                    paragraph(label, bold_);
                }
            }
            return;
        }
        if (name == QLatin1String("MOA")) {
            // An amount: its qualifier, the amount and its currency.
            QString label;
            QString amount;
            QString currency;
            QStringList rest;
            for (const XmlNode& leaf : leaves) {
                const QString leafName = leaf.localName();
                if (leafName == QLatin1String("D_5025"))
                    label = xml2pdfLabel(leaf);
                else if (leafName == QLatin1String("D_5004"))
                    amount = xml2pdfPlain(leaf.text());
                else if (leafName == QLatin1String("D_6345"))
                    currency = xml2pdfPlain(leaf.text()).isEmpty() ? xml2pdfPlain(leaf.attribute(QStringLiteral("Value")))
                                                                   : xml2pdfPlain(leaf.text());
                else if (const QString text = xml2pdfElementText(leaf); !text.isEmpty())
                    rest << text;
            }
            QString value = amount;
            if (!currency.isEmpty())
                value = value.isEmpty() ? currency : value + QLatin1Char(' ') + currency;
            if (!rest.isEmpty())
                value += (value.isEmpty() ? QString() : QStringLiteral("  ")) + rest.join(QStringLiteral("  "));
            line(label, value);
            return;
        }
        // A qualifier (a code or description without text) names the text of the element after it.
        QStringList parts;
        QString qualifier;
        for (const XmlNode& leaf : leaves) {
            const QString label = xml2pdfLabel(leaf);
            const QString text = xml2pdfPlain(leaf.text());
            if (text.isEmpty()) {
                if (!qualifier.isEmpty())
                    parts << qualifier;
                qualifier = label;
            } else if (label.isEmpty() && !qualifier.isEmpty()) {
                parts << qualifier + QStringLiteral(": ") + text;
                qualifier.clear();
            } else {
                if (!qualifier.isEmpty())
                    parts << qualifier;
                qualifier.clear();
                parts << xml2pdfElementText(leaf);
            }
        }
        if (!qualifier.isEmpty())
            parts << qualifier;
        if (!parts.isEmpty())
            paragraph(parts.join(QStringLiteral("  ")), text_);
    }

    // "label: value" with the label bold; nothing when both are empty.
    void line(const QString& label, const QString& value)
    {
        if (label.isEmpty() && value.isEmpty())
            return;
        startBlock(0);
        if (!label.isEmpty())
            cursor_.insertText(value.isEmpty() ? label : label + QStringLiteral(": "), bold_);
        if (!value.isEmpty())
            cursor_.insertText(value, text_);
    }

    void paragraph(const QString& text, const QTextCharFormat& format, qreal top = 0, qreal bottom = 0)
    {
        if (text.isEmpty())
            return;
        startBlock(top, bottom);
        cursor_.insertText(text, format);
    }

    void startBlock(qreal top, qreal bottom = 0)
    {
        QTextBlockFormat block;
        block.setTopMargin(groupStarts_ ? top + 8 : top);
        block.setBottomMargin(bottom);
        groupStarts_ = false;
        if (first_) {
            cursor_.setBlockFormat(block);
            first_ = false;
        } else {
            cursor_.insertBlock(block);
        }
    }

    QTextCursor cursor_;
    QTextCharFormat title_;
    QTextCharFormat bold_;
    QTextCharFormat text_;
    bool first_ = true;
    bool groupStarts_ = false;
};

// Prints the laid-out document on A4 pages, breaking between lines, into `pdf`.
bool xml2pdfPrint(QTextDocument& document, QPdfWriter& writer)
{
    const QSizeF page = writer.pageLayout().paintRectPoints().size();
    document.setPageSize(page);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const int pages = document.pageCount();
    for (int index = 0; index < pages; ++index) {
        if (index > 0 && !writer.newPage())
            return false;
        painter.save();
        painter.translate(0, -index * page.height());
        const QRectF shown(0, index * page.height(), page.width(), page.height());
        painter.setClipRect(shown);
        QAbstractTextDocumentLayout::PaintContext context;
        // The layout draws every block that touches the clip, edges included: without the margin the
        // first line of the next page would be written (clipped, but there for every text reader) at the
        // foot of this one.
        context.clip = shown.adjusted(0, 0, 0, -0.5);
        document.documentLayout()->draw(&painter, context);
        painter.restore();
    }
    return painter.end();
}

} // namespace

QByteArray ZVNXML2PDF::pdfDataFromXMLPath(const QString& path, QString* error)
{
    QByteArray bytes;
    QString reason;
    if (FileReading::readAtMost(path, maximumNoticeBytes, &bytes, &reason) != FileReading::Outcome::Read) {
        xml2pdfFail(error, reason);
        return QByteArray();
    }
    return pdfDataFromXMLData(bytes, error);
}

QByteArray ZVNXML2PDF::pdfDataFromXMLData(const QByteArray& data, QString* error)
{
    if (data.size() > maximumNoticeBytes) {
        xml2pdfFail(error, QStringLiteral("The notice is larger than %1 bytes").arg(maximumNoticeBytes));
        return QByteArray();
    }
    MT940SwiftFileParserPF notice{QString()};
    notice.setReportsToErrorLog(false);
    notice.parseData(data);
    if (!notice.xmlParserError().isNull()) {
        xml2pdfFail(error, QStringLiteral("The notice is no readable XML: %1").arg(notice.xmlParserError()));
        return QByteArray();
    }
    if (!notice.isAVIS()) {
        xml2pdfFail(error, QStringLiteral("The XML document is no notice of the bank"));
        return QByteArray();
    }
    QString xmlError;
    const std::optional<XmlDocument> xml = XmlDocument::parse(data, &xmlError);
    if (!xml) {
        xml2pdfFail(error, QStringLiteral("The notice is no readable XML: %1").arg(xmlError));
        return QByteArray();
    }
    if (xml->wasRepaired()) {
        // A mended notice (cut off, say) would be stored as if it were the bank's whole document.
        const QList<XmlIssue> issues = xml->issues();
        xml2pdfFail(error, QStringLiteral("The notice is ill-formed XML: %1")
                               .arg(issues.isEmpty() ? QString() : issues.first().description()));
        return QByteArray();
    }
    if (!qGuiApp) {
        // Text layout needs the font database of a GUI application.
        xml2pdfFail(error, QStringLiteral("No PDF can be made without a GUI application"));
        return QByteArray();
    }

    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // One device unit is one point, so the layout's numbers are the page's.
    writer.setResolution(72);
    writer.setTitle(xml2pdfPlain(notice.titleInAVIS()));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(xml2pdfMargin, xml2pdfMargin, xml2pdfMargin, xml2pdfMargin),
                                     QPageLayout::Point));

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    document.setDocumentMargin(0);
    document.setUndoRedoEnabled(false);
    NoticeLayout layout(document);
    layout.heading(notice);
    for (const XmlNode& avis : xml->nodes(QStringLiteral("//AVIS")))
        layout.segments(avis);

    const bool printed = xml2pdfPrint(document, writer);
    buffer.close();
    if (!printed || !pdf.startsWith("%PDF")) {
        xml2pdfFail(error, QStringLiteral("No PDF could be made of the notice"));
        return QByteArray();
    }
    if (error)
        error->clear();
    return pdf;
}
