#include "foundation/AttributedStrings.h"

#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"

#include <cmath>

namespace {

TextAttributes attributes(const QFont& font, const QColor& foreground, bool rightAligned)
{
    TextAttributes result;
    result.font = font;
    result.foreground = foreground;
    if (rightAligned)
        result.alignment = Qt::AlignRight;
    return result;
}

const QFont& systemFont12()
{
    static const QFont font = ZVNFonts::fontWithFace(ZVNFace::System, 12);
    return font;
}

const QFont& boldSystemFont12()
{
    static const QFont font = ZVNFonts::fontWithFace(ZVNFace::SystemBold, 12);
    return font;
}

const QFont& systemFont13()
{
    static const QFont font = ZVNFonts::fontWithFace(ZVNFace::System, 13);
    return font;
}

// The shared attributes stay as made: a right-aligned variant is a copy, never a change of the shared one.
AttributedText withAlignment(const QString& text, TextAttributes shared, bool rightAligned)
{
    if (rightAligned)
        shared.alignment = Qt::AlignRight;
    return AttributedText(text, shared);
}

constexpr qreal cutMargin = 16;

} // namespace

AttributedText boldSystemFontAttributedString(const QString& text, bool rightAligned)
{
    return AttributedText(text, attributes(boldSystemFont12(), ZVNColors::black(), rightAligned));
}

AttributedText systemFontAttributedString(const QString& text, bool rightAligned)
{
    return AttributedText(text, attributes(systemFont13(), ZVNColors::black(), rightAligned));
}

AttributedText listAttributedString(const QString& text, bool rightAligned, bool red)
{
    return AttributedText(text, attributes(ZVNFonts::zolVanListFontStandard(),
                                           red ? ZVNColors::red() : ZVNColors::black(), rightAligned));
}

AttributedText boldListAttributedString(const QString& text, bool rightAligned)
{
    return AttributedText(text, attributes(ZVNFonts::zolVanListFontBold(), ZVNColors::black(), rightAligned));
}

AttributedText drawerLabelAttributedString(const QString& text, bool rightAligned)
{
    return AttributedText(text,
                          attributes(ZVNFonts::zolVanDrawerLabelFont(), ZVNColors::darkGray(), rightAligned));
}

AttributedText summaryLabelAttributedString(const QString& text, bool rightAligned)
{
    return drawerLabelAttributedString(text, rightAligned);
}

AttributedText slipTitleAttributedString(const QString& text, bool rightAligned)
{
    return AttributedText(text,
                          attributes(ZVNFonts::zolVanSlipTitleFont(), ZVNColors::white(), rightAligned));
}

AttributedText drawnBoldListAttributedString(const QString& text, bool rightAligned)
{
    return boldListAttributedString(text, rightAligned);
}

AttributedText drawnListAttributedString(const QString& text, bool rightAligned)
{
    return listAttributedString(text, rightAligned, false);
}

AttributedText printLineAttributedString(const QString& text, bool rightAligned)
{
    return withAlignment(text, printListAttributes(), rightAligned);
}

AttributedText qrBillLabelAttributedString(const QString& text)
{
    return AttributedText(text, qrBillLabelAttributes());
}

AttributedText qrBillBodyAttributedString(const QString& text)
{
    return AttributedText(text, qrBillBodyAttributes());
}

AttributedText qrBillHighlightedAttributedString(const QString& text)
{
    return AttributedText(text, qrBillHighlightedAttributes());
}

AttributedText menuTitleAttributedString(const QString& text)
{
    return AttributedText(text, menuTitleAttributes());
}

AttributedText boldMenuTitleAttributedString(const QString& text)
{
    return AttributedText(text, boldMenuTitleAttributes());
}

const TextAttributes& printListAttributes()
{
    static const TextAttributes shared = attributes(ZVNFonts::zolVanPrintListFont(), ZVNColors::red(), false);
    return shared;
}

const TextAttributes& qrBillLabelAttributes()
{
    static const TextAttributes shared = attributes(ZVNFonts::zolVanQRBillLabelFont(), QColor(), false);
    return shared;
}

const TextAttributes& qrBillBodyAttributes()
{
    static const TextAttributes shared = attributes(ZVNFonts::zolVanQRBillBodyFont(), QColor(), false);
    return shared;
}

const TextAttributes& qrBillHighlightedAttributes()
{
    static const TextAttributes shared = [] {
        TextAttributes result = attributes(ZVNFonts::zolVanQRBillBodyFont(), ZVNColors::red(), false);
        result.background = ZVNColors::yellow();
        return result;
    }();
    return shared;
}

const TextAttributes& menuTitleAttributes()
{
    static const TextAttributes shared = attributes(systemFont12(), QColor(), false);
    return shared;
}

const TextAttributes& boldMenuTitleAttributes()
{
    static const TextAttributes shared = attributes(boldSystemFont12(), QColor(), false);
    return shared;
}

AttributedText attributedStringCutToWidth(const AttributedText& text, qreal width)
{
    if (text.isNull())
        return text;
    // A width of zero or less leaves nothing to fit into; the ratio below would divide by it.
    if (width <= 0)
        return text;
    AttributedText current = text;
    for (;;) {
        const qreal drawnWidth = current.width() + cutMargin;
        if (drawnWidth <= width)
            return current;
        qreal ratio = drawnWidth / width;
        if (ratio == 0)
            ratio = 1;
        const qsizetype newLength = qsizetype(std::trunc(qreal(current.length()) / ratio - 3));
        if (newLength < 0 || newLength >= current.length())
            return current;
        AttributedText cut = current.left(newLength);
        cut = AttributedText(cut.string(), text.attributesAt(0).characterAttributes());
        cut.append(QStringLiteral("…"), text.attributesAt(0).characterAttributes());
        const qreal cutWidth = cut.width();
        if (cutWidth <= width || cutWidth == drawnWidth)
            return cut;
        current = cut;
    }
}

const AttributedText& bulletAttributedString()
{
    static const AttributedText bullet = [] {
        TextAttributes attributes;
        attributes.font = ZVNFonts::fontWithFace(ZVNFace::HelveticaNeueBold, 30);
        attributes.foreground = ZVNColors::lightGray();
        attributes.maximumLineHeight = 30;
        return AttributedText(QStringLiteral("•"), attributes);
    }();
    return bullet;
}
