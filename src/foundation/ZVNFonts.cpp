#include "foundation/ZVNFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QStringList>

namespace {

// The one mapping of the program's faces to installed free fonts. Nimbus Sans (URW base 35) follows the
// metrics and shapes of the neo-grotesque the layouts were drawn for; its narrow cut stands in for the
// condensed bold. DejaVu Sans is the interface font. The fallback family is used when a file is absent.
// The foundry names the file's own cut where the system also lists other formats of the family (the URW
// fonts come as OpenType and as Type 1, which render differently); empty where the family is unique.
struct FaceFile
{
    ZVNFace face;
    const char* path;
    const char* foundry;
    const char* fallbackFamily;
    bool bold;
};

constexpr FaceFile faceFiles[] = {
    {ZVNFace::HelveticaNeue, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "UKWN",
     "Sans Serif", false},
    {ZVNFace::HelveticaNeueBold, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf", "UKWN",
     "Sans Serif", true},
    {ZVNFace::HelveticaNeueCondensedBold, "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Bold.otf",
     "UKWN", "Sans Serif", true},
    {ZVNFace::System, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "", "Sans Serif", false},
    {ZVNFace::SystemBold, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "", "Sans Serif", true},
    {ZVNFace::CodeLine, "/usr/share/fonts/opentype/ocr-b/OCRB.otf", "", "Monospace", false},
};

struct LoadedFace
{
    QString family;
    bool fromFile = false;
};

const FaceFile& faceFile(ZVNFace face)
{
    for (const FaceFile& entry : faceFiles) {
        if (entry.face == face)
            return entry;
    }
    return faceFiles[0];
}

// Loads every face file once, when a GUI application exists (the font database needs one).
const QHash<ZVNFace, LoadedFace>& loadedFaces()
{
    static QHash<ZVNFace, LoadedFace> faces;
    static bool loaded = false;
    if (loaded || !qGuiApp)
        return faces;
    loaded = true;
    for (const FaceFile& entry : faceFiles) {
        LoadedFace result{QString::fromLatin1(entry.fallbackFamily), false};
        const QString path = QString::fromLatin1(entry.path);
        if (QFile::exists(path)) {
            const int id = QFontDatabase::addApplicationFont(path);
            const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
            if (!families.isEmpty()) {
                const QString withFoundry =
                    QStringLiteral("%1 [%2]").arg(families.first(), QLatin1String(entry.foundry));
                const bool named = *entry.foundry && QFontDatabase::families().contains(withFoundry);
                result = {named ? withFoundry : families.first(), true};
            }
        }
        faces.insert(entry.face, result);
    }
    return faces;
}

} // namespace

QString ZVNFonts::familyForFace(ZVNFace face)
{
    const auto& faces = loadedFaces();
    const auto it = faces.find(face);
    return it != faces.end() ? it->family : QString::fromLatin1(faceFile(face).fallbackFamily);
}

bool ZVNFonts::isFaceLoaded(ZVNFace face)
{
    const auto& faces = loadedFaces();
    const auto it = faces.find(face);
    return it != faces.end() && it->fromFile;
}

QFont ZVNFonts::fontWithFace(ZVNFace face, qreal points)
{
    QFont font(familyForFace(face));
    font.setPixelSize(qMax(1, qRound(points)));
    font.setWeight(faceFile(face).bold ? QFont::Bold : QFont::Normal);
    // Unhinted outlines keep the designed advance widths, so texts measure alike at every resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

#define ZVN_NAMED_FONT(name, face, points)                                                                   \
    const QFont& ZVNFonts::name()                                                                            \
    {                                                                                                        \
        static const QFont font = fontWithFace(ZVNFace::face, points);                                       \
        return font;                                                                                         \
    }

ZVN_NAMED_FONT(zolVanListFontStandard, HelveticaNeue, 13)
ZVN_NAMED_FONT(zolVanListFontBold, HelveticaNeueBold, 13)
ZVN_NAMED_FONT(zolVanListFontStatus, HelveticaNeue, 11)
ZVN_NAMED_FONT(zolVanPrintListFont, HelveticaNeue, 9)
ZVN_NAMED_FONT(zolVanPrintHeaderFont, HelveticaNeueBold, 12)
ZVN_NAMED_FONT(zolVanPrintHeaderFontSmall, HelveticaNeueBold, 9)
ZVN_NAMED_FONT(zolVanPrintHeaderFontStandard, HelveticaNeue, 12)
ZVN_NAMED_FONT(zolVanPrintFooterFont, HelveticaNeueBold, 9)
ZVN_NAMED_FONT(zolVanPrintFooterFontStandard, HelveticaNeue, 9)
ZVN_NAMED_FONT(zolVanDrawerLabelFont, System, 12)
ZVN_NAMED_FONT(zolVanDrawerListFont, System, 12)
ZVN_NAMED_FONT(zolVanSlipTitleFont, HelveticaNeueBold, 12)
ZVN_NAMED_FONT(zolVanGraphTitleFont, HelveticaNeueBold, 11)
ZVN_NAMED_FONT(zolVanGraphFont, HelveticaNeue, 12)
ZVN_NAMED_FONT(zolVanGraphFontValues, HelveticaNeue, 11)
ZVN_NAMED_FONT(zolVanGraphFontMonthes, HelveticaNeueBold, 10)
ZVN_NAMED_FONT(zolVanQRBillLabelFont, HelveticaNeueBold, 11)
ZVN_NAMED_FONT(zolVanQRBillBodyFont, HelveticaNeue, 11)
ZVN_NAMED_FONT(zolVanBankAdviceTitleFont, HelveticaNeueBold, 14)
ZVN_NAMED_FONT(zolVanBankAdviceTextFont, HelveticaNeue, 12)
ZVN_NAMED_FONT(zolVanBankAdviceURLFont, HelveticaNeueBold, 12)
ZVN_NAMED_FONT(zolVanButtonBarFont, HelveticaNeue, 12)
ZVN_NAMED_FONT(zolVanFolderLabelFont, HelveticaNeue, 12)
ZVN_NAMED_FONT(zolVanConnectorFont, HelveticaNeue, 12)
ZVN_NAMED_FONT(zolVanConnectorFontBold, HelveticaNeueBold, 12)
ZVN_NAMED_FONT(zolVanMyAccountSummaryFont, HelveticaNeue, 11)
ZVN_NAMED_FONT(zolVanMyAccountSummaryFontBold, HelveticaNeueBold, 11)
ZVN_NAMED_FONT(zolVanSegmentedControlFont, HelveticaNeue, 13)
ZVN_NAMED_FONT(zolVanStampFont, HelveticaNeueCondensedBold, 9)
ZVN_NAMED_FONT(zolVanCodeLineFont, CodeLine, 12)

#undef ZVN_NAMED_FONT
