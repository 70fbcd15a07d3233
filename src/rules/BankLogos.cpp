#include "rules/BankLogos.h"

#include "foundation/ZVNColors.h"
#include "foundation/ZVNFonts.h"
#include "rules/ZVNClearingsManager.h"

#include <QFile>
#include <QPainter>
#include <cmath>

ZVNBankLogos& ZVNBankLogos::sharedBankLogos()
{
    static ZVNBankLogos logos(ZVNClearingsManager::sharedClearingsManager());
    return logos;
}

AttributedText ZVNBankLogos::bankLogoStringWithClearing(const QString& clearing, qreal fontSize) const
{
    if (clearing.isNull())
        return AttributedText();
    TextAttributes attributes;
    attributes.font = ZVNFonts::fontWithFace(ZVNFace::HelveticaNeueBold, fontSize);
    attributes.foreground = ZVNColors::darkGray();
    attributes.alignment = Qt::AlignHCenter;
    return AttributedText(m_clearings.bankNameForClearing(clearing), attributes);
}

QImage ZVNBankLogos::logoForClearing(const QString& clearing)
{
    const QString logoName = m_clearings.sharedLogoNameForClearing(clearing);
    const auto cached = m_logos.constFind(logoName);
    if (cached != m_logos.constEnd())
        return *cached;

    const QString resource = QStringLiteral(":/bankLogos/%1.png").arg(logoName);
    QImage logo;
    if (QFile::exists(resource))
        logo = QImage(resource);
    if (logo.isNull()) {
        // The name of the clearing asked for (not of its head office), shrunk until it fits.
        const QString name = clearing.isNull() ? QStringLiteral("?") : clearing;
        qreal fontSize = 20;
        AttributedText text = bankLogoStringWithClearing(name, fontSize);
        while (text.width() > maximumNameWidth && fontSize - 1 >= 1) {
            fontSize -= 1;
            text = bankLogoStringWithClearing(name, fontSize);
        }
        const QSizeF size = text.size();
        const qreal x = std::floor((logoWidth - size.width()) / 2);
        // The picture's geometry counts y upwards from its bottom edge; the painter counts from the top.
        const qreal yFromBottom = std::floor((logoHeight - size.height()) / 2);
        const qreal top = logoHeight - yFromBottom - size.height();

        logo = QImage(logoWidth, logoHeight, QImage::Format_ARGB32_Premultiplied);
        logo.fill(Qt::white);
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::TextAntialiasing);
        text.draw(painter, QRectF(QPointF(x, top), size));
    }
    m_logos.insert(logoName, logo);
    return logo;
}
