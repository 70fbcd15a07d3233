// The named fonts every view, slip and printed page draws with, so that all of them look alike without
// repeating faces and sizes. The faces are free fonts installed with the system packages and loaded by
// file on first use (never picked by the font matcher), so a rendering is the same on every machine.
// Sizes are in layout points, and a layout point is one device-independent pixel: printing scales its
// painter from points to the printer's resolution. Every font is made once and kept for the process;
// fonts need a running QGuiApplication (without one the fonts are the default face at the named size).
#pragma once

#include <QFont>
#include <QString>

// The faces the program names. One table in ZVNFonts.cpp maps each to a font file and a fallback family.
enum class ZVNFace {
    HelveticaNeue,              // the regular sans-serif of lists, slips and printed pages
    HelveticaNeueBold,          // its bold
    HelveticaNeueCondensedBold, // stamps
    System,                     // the user-interface font
    SystemBold,
    CodeLine, // OCR-B of the code lines of payment slips
};

class ZVNFonts
{
public:
    // A new font of the face at the given size in points.
    static QFont fontWithFace(ZVNFace face, qreal points);
    // The family the face resolved to (the loaded file's family, or the fallback family).
    static QString familyForFace(ZVNFace face);
    // Whether the face's own file was found and loaded.
    static bool isFaceLoaded(ZVNFace face);

    static const QFont& zolVanListFontStandard();
    static const QFont& zolVanListFontBold();
    static const QFont& zolVanListFontStatus();
    static const QFont& zolVanPrintListFont();
    static const QFont& zolVanPrintHeaderFont();
    static const QFont& zolVanPrintHeaderFontSmall();
    static const QFont& zolVanPrintHeaderFontStandard();
    static const QFont& zolVanPrintFooterFont();
    static const QFont& zolVanPrintFooterFontStandard();
    static const QFont& zolVanDrawerLabelFont();
    static const QFont& zolVanDrawerListFont();
    static const QFont& zolVanSlipTitleFont();
    static const QFont& zolVanGraphTitleFont();
    static const QFont& zolVanGraphFont();
    static const QFont& zolVanGraphFontValues();
    static const QFont& zolVanGraphFontMonthes();
    static const QFont& zolVanQRBillLabelFont();
    // 11 points: the size chosen on the systems whose layout the QR-bill view was designed for.
    static const QFont& zolVanQRBillBodyFont();
    static const QFont& zolVanBankAdviceTitleFont();
    static const QFont& zolVanBankAdviceTextFont();
    static const QFont& zolVanBankAdviceURLFont();
    static const QFont& zolVanButtonBarFont();
    static const QFont& zolVanFolderLabelFont();
    static const QFont& zolVanConnectorFont();
    static const QFont& zolVanConnectorFontBold();
    static const QFont& zolVanMyAccountSummaryFont();
    static const QFont& zolVanMyAccountSummaryFontBold();
    static const QFont& zolVanSegmentedControlFont();
    static const QFont& zolVanStampFont();
    // The code line of payment slips (OCR-B), 12 points.
    static const QFont& zolVanCodeLineFont();
};
