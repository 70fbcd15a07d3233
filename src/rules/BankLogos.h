// The picture that stands for a bank in account lists and slips. No logo images are shipped: unless a
// resource ":/bankLogos/<logo name>.png" exists, the bank's name is drawn in its place. Every clearing of
// one head office shares the head office's picture, made once and kept (main thread only).
#pragma once

#include "foundation/AttributedText.h"

#include <QHash>
#include <QImage>
#include <QString>

class ZVNClearingsManager;

class ZVNBankLogos
{
public:
    // The pictures of the shared clearing directory.
    static ZVNBankLogos& sharedBankLogos();
    explicit ZVNBankLogos(const ZVNClearingsManager& clearings) : m_clearings(clearings) {}

    // The bank's name in the bold sans-serif of `fontSize` points, dark grey, centred; null for a null
    // clearing, "?" for a bank the directory lacks.
    AttributedText bankLogoStringWithClearing(const QString& clearing, qreal fontSize) const;
    // 210 × 33 points: the name drawn centred on white, at 20 points or less until it is at most 200 wide.
    QImage logoForClearing(const QString& clearing);

    static constexpr int logoWidth = 210;
    static constexpr int logoHeight = 33;
    static constexpr qreal maximumNameWidth = 200;

private:
    const ZVNClearingsManager& m_clearings;
    QHash<QString, QImage> m_logos;
};
