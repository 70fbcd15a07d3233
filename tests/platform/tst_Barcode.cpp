// The reader's results give their text as UTF-8 only with this set (as in the code under test).
#define ZX_USE_UTF8
#include "QRBillPage.h"
#include "QRBillSample.h"
#include "TestMain.h"
#include "platform/Barcode.h"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <QtConcurrent>

namespace {

// A QR-bill payload as banks print it, with accented names, a long message and an alternative scheme;
// `lineEnd` is "\r\n" or "\n".
QString billPayload(const QString& lineEnd)
{
    // Starts from the shared sample lines and overwrites them by index, so the list from
    // qrrLines() must already hold at least 30 entries. The two lines streamed in below go after
    // the sample's last line, and joined() puts lineEnd to use.
    QStringList lines = qrbilltest::qrrLines();
    lines[5] = "Société Générale d'Électricité SA";
    lines[7] = "12";
    lines[8] = "1207";
    lines[9] = "Genève";
    lines[21] = "Jürg Müller-Straßer";
    lines[29] = "Auftrag vom 15.06.2020 – Rechnung Nr. 3139 für Gartenarbeiten";
    lines << "//S1/10/10201409/11/200701/20/140.000-53/30/102673831/31/200615/32/7.7/33/7.7:139.40/40/0:30"
          << "eBill/B/41010560425610173";
    return qrbilltest::joined(lines, lineEnd);
}

// The code area (without quiet zone) of an image made with makeQrImage().
QRect codeArea(const QString& text, int moduleSize, int quietZone, QPoint offset = QPoint())
{
    // The quiet zone is counted in modules, so it is multiplied by the module size like the code
    // itself. With module size 4 and quiet zone 4 the area starts at pixel 16. Callers must pass
    // the same sizes as to makeQrImage(), and as offset the point where that image was drawn.
    const int side = Barcode::qrModuleCount(text) * moduleSize;
    return QRect(offset + QPoint(quietZone * moduleSize, quietZone * moduleSize), QSize(side, side));
}

// The tolerance holds for each axis on its own and includes the limit, so a point may lie further
// away along the diagonal.
bool isNear(QPointF actual, QPointF expected, double tolerance)
{
    return qAbs(actual.x() - expected.x()) <= tolerance && qAbs(actual.y() - expected.y()) <= tolerance;
}

// Compares two opposite corners, which checks position and size together.
bool rectIsNear(QRect actual, QRectF expected, double tolerance)
{
    // QRect::bottomRight() is the last pixel inside, while QRectF gives the true edge. For a
    // rectangle at 16 with width 84 these are 99 and 100, hence the added point.
    return isNear(actual.topLeft(), expected.topLeft(), tolerance) &&
           isNear(actual.bottomRight() + QPoint(1, 1), expected.bottomRight(), tolerance);
}

// Text for failure messages: position, size and the first 30 characters of each code found, so
// that a wrong count can be understood from the test log.
QString describeCodes(const QList<Barcode>& codes)
{
    QStringList parts;
    for (const Barcode& code : codes) {
        const QRect r = code.boundingRect();
        // The decoded text is inserted last, because a "%1" inside a payload would otherwise be
        // replaced by a later arg().
        parts << QStringLiteral("[%1,%2 %3x%4] %5")
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height())
                     .arg(code.text().left(30));
    }
    return QStringLiteral("%1 codes: %2").arg(codes.size()).arg(parts.join("; "));
}

QImage whitePage(QSize size)
{
    // A new QImage has uninitialised pixels, so the fill is needed. RGB32 holds one QRgb per
    // pixel, which the tests that edit rows through scanLine() depend on.
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    return page;
}

} // namespace

// Qt Test runs the private slots one after another; a slot ending in _data fills the table from
// which the slot of the same name fetches its values, once per row. Most pictures are drawn by
// makeQrImage(), altered if need be, and given to findQrCodes(), so a failure can come from the
// writing or the reading side.
class TestBarcode : public QObject
{
    Q_OBJECT
private slots:
    void roundTrips_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << "Hello, world! 0123456789 ~{}[]";
        QTest::newRow("german") << "Grüezi Frau Jäger, Straße 5, 8001 Zürich, Öl, Übung";
        QTest::newRow("french") << "Crème brûlée, œuvre, façade, Genève, «guillemets», Ÿ";
        // The letters ł and ą and the euro sign have no Latin-1 code, so this row passes only if
        // the text is stored in a wider character set.
        QTest::newRow("outside latin-1") << "Kr\u00e4ut\u0142\u0105 \u20ac 12.50";
        QTest::newRow("bill CRLF") << billPayload("\r\n");
        QTest::newRow("bill LF") << billPayload("\n");
        // 200 + 797 gives 997 characters, but é takes two bytes in UTF-8, so 1197 bytes have to
        // fit.
        QTest::newRow("longest bill text") << QString(u'é').repeated(200) + QString(u'x').repeated(797);
    }
    void roundTrips()
    {
        // Beside the text this checks what the reader reports about the symbol: error correction
        // level M, a character set marker (ECI) and the position.
        QFETCH(QString, text);
        QString error;
        const QImage image = Barcode::makeQrImage(text, 4, 4, &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        const QList<Barcode> codes = Barcode::findQrCodes(image);
        QVERIFY2(codes.size() == 1, qPrintable(describeCodes(codes)));
        QCOMPARE(codes[0].text(), text);
        QCOMPARE(codes[0].errorCorrectionLevel(), QStringLiteral("M"));
        QVERIFY(codes[0].hasEci());
        // codeArea() gets the sizes used for drawing. The tolerance of 4 pixels is one module.
        QVERIFY2(rectIsNear(codes[0].boundingRect(), codeArea(text, 4, 4), 4), qPrintable(describeCodes(codes)));
    }

    void drawsModulesAndQuietZone()
    {
        // Checks single pixels, without the reader, so that an error in drawing shows up even
        // where a decoder would cope with it.
        const QString text = QStringLiteral("SPC");
        const int modules = Barcode::qrModuleCount(text);
        QCOMPARE(modules, 21); // version 1
        const QImage image = Barcode::makeQrImage(text, 3, 2);
        // Two quiet modules on each side make 21 + 4 = 25 modules, at 3 pixels each 75 pixels a
        // side.
        QCOMPARE(image.size(), QSize((21 + 4) * 3, (21 + 4) * 3));
        const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
        // Quiet zone white, then the finder pattern's dark outer ring starting exactly at module 2.
        for (int i = 0; i < 6; ++i)
            QVERIFY(!dark(i, i));
        // Module 2 starts at pixel 2 * 3 = 6, the first pixel after the quiet zone.
        QVERIFY(dark(6, 6));
        // The seventh module covers pixels 24 to 26, and 6 + 18 + 2 = 26 is the last of them.
        QVERIFY(dark(6 + 6 * 3 + 2, 6)); // last pixel of the ring's seventh module
        QVERIFY(!dark(6 + 3, 6 + 3));    // the white ring inside it
        // The code covers pixels 6 to 68 of 75. Column 75 - 7 = 68 is therefore the last dark one,
        // and column 69 already belongs to the right quiet zone.
        QVERIFY(dark(image.width() - 7, 6));
        QVERIFY(!dark(image.width() - 6, 6));
        // One pixel per module and no quiet zone at all are still accepted.
        QVERIFY(!Barcode::makeQrImage(text, 1, 0).isNull());
    }

    void refusesWhatCannotBeDrawn_data()
    {
        // Each row has one thing wrong, with 4 and 4 as the valid sizes. The numbers lie on both
        // sides of what is accepted: 0 and 101 for the module size, -1 and 41 for the quiet zone.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("moduleSize");
        QTest::addColumn<int>("quietZone");
        QTest::newRow("null text") << QString() << 4 << 4;
        QTest::newRow("empty text") << QString("") << 4 << 4;
        // 1200 times é is 2400 bytes in UTF-8, more than the 2331 bytes the largest QR symbol
        // holds at level M.
        QTest::newRow("too long for level M") << QString(u'é').repeated(1200) << 4 << 4;
        QTest::newRow("module size 0") << "x" << 0 << 4;
        QTest::newRow("module size 101") << "x" << 101 << 4;
        QTest::newRow("negative quiet zone") << "x" << 4 << -1;
        QTest::newRow("quiet zone 41") << "x" << 4 << 41;
    }
    void refusesWhatCannotBeDrawn()
    {
        QFETCH(QString, text);
        QFETCH(int, moduleSize);
        QFETCH(int, quietZone);
        QString error;
        // A refusal consists of two things: a null image and a message in error.
        QVERIFY(Barcode::makeQrImage(text, moduleSize, quietZone, &error).isNull());
        QVERIFY(!error.isEmpty());
        // qrModuleCount() knows nothing of sizes, so it can refuse only the rows whose text is at
        // fault, which are those with both sizes at 4. The message is cleared first, or the one
        // left by makeQrImage() would satisfy the last check.
        if (moduleSize == 4 && quietZone == 4) {
            error.clear();
            QCOMPARE(Barcode::qrModuleCount(text, &error), 0);
            QVERIFY(!error.isEmpty());
        }
    }

    // Payloads written in UTF-8 without naming the character set still read as UTF-8, not as Latin-1.
    void readsUtf8WithoutEciMarker()
    {
        // Only letters whose UTF-8 bytes are also valid Latin-1 text ("Ã¼" for "ü"), the guess some readers
        // make.
        const QString text = QStringLiteral("Müller Zürich\nCrème brûlée, Genève");
        // Each UTF-8 byte is passed to the writer as a character of its own. For "ü" the bytes C3
        // BC become the two characters "Ã¼"; as these fit Latin-1, the writer stores the bytes
        // unchanged and adds no marker.
        const QByteArray utf8 = text.toUtf8();
        std::wstring bytesAsLatin1;
        // The cast to uchar matters where char is signed: C3 would be widened to a negative number
        // instead of 195.
        for (char byte : utf8)
            bytesAsLatin1.push_back(wchar_t(uchar(byte)));
        ZXing::MultiFormatWriter writer(ZXing::BarcodeFormat::QRCode);
        // The writer's own margin is switched off because the quiet zone is added below, and the
        // size 0 by 0 asks for the smallest matrix, one cell per module.
        writer.setMargin(0);
        const ZXing::BitMatrix matrix = writer.encode(bytesAsLatin1, 0, 0);
        // Four quiet modules on each side make the 8 added to width and height, and each module
        // becomes 4 pixels. The loop shifts every module by the same four.
        QImage image = whitePage(QSize((matrix.width() + 8) * 4, (matrix.height() + 8) * 4));
        QPainter painter(&image);
        for (int y = 0; y < matrix.height(); ++y)
            for (int x = 0; x < matrix.width(); ++x)
                if (matrix.get(x, y))
                    painter.fillRect((x + 4) * 4, (y + 4) * 4, 4, 4, Qt::black);
        painter.end();
        const QList<Barcode> codes = Barcode::findQrCodes(image);
        QVERIFY2(codes.size() == 1, qPrintable(describeCodes(codes)));
        // Makes sure the symbol really lacks the marker; otherwise the text check would prove
        // nothing about guessing the character set.
        QVERIFY(!codes[0].hasEci());
        QCOMPARE(codes[0].text(), text);
    }

    // The code turned, scaled and mirrored: the text exactly, and the corners where the code lies in the
    // changed image (the first corner is the symbol's own top left).
    void findsChangedImages_data()
    {
        // Quarter turns and mirroring move whole pixels, so they need no smoothing. The other rows
        // land between pixels and are interpolated, which softens the module edges.
        QTest::addColumn<QTransform>("transform");
        QTest::addColumn<bool>("smooth");
        QTest::addColumn<bool>("checkCorners");
        QTest::newRow("rotated 90") << QTransform().rotate(90) << false << true;
        QTest::newRow("rotated 180") << QTransform().rotate(180) << false << true;
        QTest::newRow("rotated 270") << QTransform().rotate(270) << false << true;
        QTest::newRow("rotated 30") << QTransform().rotate(30) << true << true;
        QTest::newRow("scaled up 2.7") << QTransform().scale(2.7, 2.7) << true << true;
        // Modules of 4 pixels shrink to 2.4, so their edges no longer fall on whole pixels.
        QTest::newRow("scaled down 0.6") << QTransform().scale(0.6, 0.6) << true << true;
        QTest::newRow("stretched") << QTransform().scale(1.0, 1.3) << true << true;
        // Only the text is compared for the mirrored code.
        QTest::newRow("mirrored") << QTransform().scale(-1, 1) << false << false;
    }
    void findsChangedImages()
    {
        QFETCH(QTransform, transform);
        QFETCH(bool, smooth);
        QFETCH(bool, checkCorners);
        const QString text = billPayload("\r\n");
        const int moduleSize = 4;
        // The format has an alpha channel, so the corners of the picture left uncovered by a 30
        // degree turn are transparent.
        const QImage original =
            Barcode::makeQrImage(text, moduleSize, 6).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage changed =
            original.transformed(transform, smooth ? Qt::SmoothTransformation : Qt::FastTransformation);
        const QList<Barcode> codes = Barcode::findQrCodes(changed);
        QVERIFY2(codes.size() == 1, qPrintable(describeCodes(codes)));
        QCOMPARE(codes[0].text(), text);
        if (!checkCorners)
            return;
        // transformed() also shifts its result so that it starts at the origin, and trueMatrix()
        // contains that shift. A quarter turn alone sends (x, y) to (-y, x), outside the image;
        // with the shift it becomes (height - y, x).
        const QTransform map = QImage::trueMatrix(transform, original.width(), original.height());
        const QRectF area = codeArea(text, moduleSize, 6);
        // One and a half modules, 6 pixels, grown with the vertical scale: 16.2 for scale 2.7 and
        // 7.8 for the stretched code. Turning or shrinking gives a factor of at most 1, so 6
        // remains.
        const double tolerance = 1.5 * moduleSize * qMax(1.0, transform.m22());
        const QPolygon corners = codes[0].corners();
        // The order is fixed to the symbol, not the image: after a half turn corner 0 lies at the
        // lower right of the picture.
        QVERIFY2(isNear(corners[0], map.map(area.topLeft()), tolerance), qPrintable(describeCodes(codes)));
        QVERIFY2(isNear(corners[1], map.map(area.topRight()), tolerance), qPrintable(describeCodes(codes)));
        QVERIFY2(isNear(corners[2], map.map(area.bottomRight()), tolerance), qPrintable(describeCodes(codes)));
        QVERIFY2(isNear(corners[3], map.map(area.bottomLeft()), tolerance), qPrintable(describeCodes(codes)));
    }

    // What a flatbed scan of a printed bill looks like at 150 dpi: a little askew, soft edges, grey paper
    // and toner, grain.
    void readsScanLikeImage()
    {
        const QString text = billPayload("\r\n");
        const QImage turned = Barcode::makeQrImage(text, 4)
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                  .transformed(QTransform().rotate(2.5), Qt::SmoothTransformation);
        // Painting onto white replaces the transparent corners left by the turn with paper.
        QImage scan = whitePage(turned.size());
        QPainter painter(&scan);
        painter.drawImage(0, 0, turned);
        painter.end();
        // Kept before scaling, because both factors refer to the full size. Shrinking to 0.6 loses
        // detail, and enlarging to 0.8 spreads what is left, which gives soft edges and modules of
        // about 3.2 pixels.
        const QSize size = scan.size();
        scan = scan.scaled(size * 0.6, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                   .scaled(size * 0.8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // A fixed seed keeps the grain the same from run to run.
        QRandomGenerator random(3);
        for (int y = 0; y < scan.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(scan.scanLine(y));
            for (int x = 0; x < scan.width(); ++x) {
                // Squeezes the range and adds grain from -25 to 24: black ends between 55 and 104,
                // white between 175 and 224. The two ranges do not meet, so ink and paper stay
                // distinct in every pixel that was fully black or white.
                const int grey =
                    qBound(0, 80 + qGray(row[x]) * 120 / 255 + int(random.bounded(50)) - 25, 255);
                row[x] = qRgb(grey, grey, grey);
            }
        }
        const QList<Barcode> codes = Barcode::findQrCodes(scan);
        QVERIFY2(codes.size() == 1, qPrintable(describeCodes(codes)));
        QCOMPARE(codes[0].text(), text);
    }

    void findsInvertedCode()
    {
        const QString text = QStringLiteral("light on dark");
        QImage image = Barcode::makeQrImage(text, 5);
        // The quiet zone is inverted too, so the code lies on a dark ground as in a photographic
        // negative.
        image.invertPixels();
        const QList<Barcode> codes = Barcode::findQrCodes(image);
        QVERIFY2(codes.size() == 1, qPrintable(describeCodes(codes)));
        QCOMPARE(codes[0].text(), text);
        // The counter-check: the same image must give nothing with the option off, which shows
        // that tryInverted is what finds it and that it is on by default.
        Barcode::ReadOptions plain;
        plain.tryInverted = false;
        QVERIFY(Barcode::findQrCodes(image, plain).isEmpty());
    }

    void findsEveryCodeWithItsPosition()
    {
        const QString first = billPayload("\n");
        const QString second = QStringLiteral("Zweiter Code, daneben: Lörrach");
        // The codes differ in module size and lie apart, at places that do not follow their
        // drawing order.
        QImage page = whitePage(QSize(1400, 1000));
        const QPoint firstAt(40, 500);
        const QPoint secondAt(900, 60);
        QPainter painter(&page);
        painter.drawImage(firstAt, Barcode::makeQrImage(first, 4));
        painter.drawImage(secondAt, Barcode::makeQrImage(second, 6));
        painter.end();

        const QList<Barcode> codes = Barcode::findQrCodes(page);
        QVERIFY2(codes.size() == 2, qPrintable(describeCodes(codes)));
        // The order of the results is left open. If neither text matches the first payload, index
        // 1 is taken and the comparison below fails.
        const int firstIndex = codes[0].text() == first ? 0 : 1;
        QCOMPARE(codes[firstIndex].text(), first);
        QCOMPARE(codes[1 - firstIndex].text(), second);
        // The tolerances 6 and 9 are one and a half modules of 4 and 6 pixels. The quiet zone of 4
        // is the default that makeQrImage() used above.
        QVERIFY2(rectIsNear(codes[firstIndex].boundingRect(), codeArea(first, 4, 4, firstAt), 6),
                 qPrintable(describeCodes(codes)));
        QVERIFY2(rectIsNear(codes[1 - firstIndex].boundingRect(), codeArea(second, 6, 4, secondAt), 9),
                 qPrintable(describeCodes(codes)));

        // Two codes are on the page, so a single result shows that the limit is respected.
        Barcode::ReadOptions one;
        one.maxCodes = 1;
        QCOMPARE(Barcode::findQrCodes(page, one).size(), 1);
    }

    void findsNothingWithoutCode_data()
    {
        // Degenerate images come first, then pictures with content that could be mistaken for a
        // code.
        QTest::addColumn<QImage>("image");
        QTest::newRow("null image") << QImage();
        QTest::newRow("white page") << whitePage(QSize(800, 1100));
        QTest::newRow("one pixel") << whitePage(QSize(1, 1));
        QImage noise = whitePage(QSize(900, 700));
        QPainter painter(&noise);
        QRandomGenerator random(7);
        // Overlapping black bars, 1 to 30 pixels wide and 1 to 12 high, give many dark and light
        // runs in which finder patterns might be suspected.
        for (int i = 0; i < 3000; ++i)
            painter.fillRect(random.bounded(900), random.bounded(700), 1 + random.bounded(30),
                             1 + random.bounded(12), Qt::black);
        painter.end();
        QTest::newRow("noise") << noise;
        QImage transparent(300, 300, QImage::Format_ARGB32);
        // Qt::transparent is black with alpha 0, so this image would be solid black if alpha were
        // ignored.
        transparent.fill(Qt::transparent);
        QTest::newRow("transparent") << transparent;
    }
    void findsNothingWithoutCode()
    {
        QFETCH(QImage, image);
        QVERIFY(Barcode::findQrCodes(image).isEmpty());
    }

    // Transparent pixels count as white paper, not as the black their colour values would give.
    void flattensTransparencyOntoWhite()
    {
        const QString text = QStringLiteral("transparent ground");
        // ARGB32 is not premultiplied and holds one QRgb per pixel, so the rows can be rewritten
        // directly.
        QImage image = Barcode::makeQrImage(text, 4).convertToFormat(QImage::Format_ARGB32);
        // Every pixel becomes black and only alpha tells paper from module. A reader that dropped
        // alpha would see one black area and no code.
        for (int y = 0; y < image.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = qGray(row[x]) > 128 ? qRgba(0, 0, 0, 0) : qRgba(0, 0, 0, 255);
        }
        const QList<Barcode> codes = Barcode::findQrCodes(image);
        QVERIFY2(codes.size() == 1, qPrintable(describeCodes(codes)));
        QCOMPARE(codes[0].text(), text);
    }

    // Level M restores a spot in the data; a lost finder pattern or half a code gives nothing, never a
    // wrong text.
    void damagedCodes_data()
    {
        // A null blot paints nothing and 0 percent flips nothing, so each row does one kind of
        // damage.
        QTest::addColumn<QRect>("blot");
        QTest::addColumn<int>("flippedPercent");
        QTest::addColumn<bool>("readable");
        // Module size 4, quiet zone 4: the code starts at 16 and its modules are 4 pixels.
        QTest::newRow("small spot") << QRect(16 + 30 * 4, 16 + 30 * 4, 5 * 4, 5 * 4) << 0 << true;
        // Eight modules square take in the seven of the finder pattern and the white separator
        // next to it.
        QTest::newRow("finder pattern gone") << QRect(16, 16, 8 * 4, 8 * 4) << 0 << false;
        // Pixel 160 is module row (160 - 16) / 4 = 36, so rows 0 to 35 remain. The rectangle is
        // larger than the image and gets clipped.
        QTest::newRow("lower half gone") << QRect(0, 160, 1000, 1000) << 0 << false;
        QTest::newRow("noise everywhere") << QRect() << 40 << false;
    }
    void damagedCodes()
    {
        QFETCH(QRect, blot);
        QFETCH(int, flippedPercent);
        QFETCH(bool, readable);
        const QString text = billPayload("\r\n");
        QImage image = Barcode::makeQrImage(text, 4);
        QPainter painter(&image);
        if (!blot.isNull())
            painter.fillRect(blot, Qt::white);
        // A separate seed per test keeps the flipped modules the same on each run.
        QRandomGenerator random(11);
        const int modules = Barcode::qrModuleCount(text);
        // bounded(100) gives 0 to 99, so at 40 the values 0 to 39 flip a module and at 0 none
        // does. Pixel 17 + x * 4 lies one pixel inside module x, which tells its present colour
        // before it is painted over with the opposite one.
        for (int y = 0; y < modules; ++y)
            for (int x = 0; x < modules; ++x)
                if (int(random.bounded(100)) < flippedPercent)
                    painter.fillRect(16 + x * 4, 16 + y * 4, 4, 4,
                                     qGray(image.pixel(17 + x * 4, 17 + y * 4)) < 128 ? Qt::white
                                                                                      : Qt::black);
        painter.end();
        const QList<Barcode> codes = Barcode::findQrCodes(image);
        // Damage beyond repair must give an empty list; a code with altered text would be worse
        // than none, since it is payment data.
        if (readable) {
            QVERIFY2(codes.size() == 1, qPrintable(describeCodes(codes)));
            QCOMPARE(codes[0].text(), text);
        } else {
            QVERIFY2(codes.isEmpty(), qPrintable(describeCodes(codes)));
        }
    }

    void readsOnSeveralThreadsAtOnce()
    {
        // The texts differ in their number, so a result that slipped from one thread to another
        // would be noticed.
        QList<QString> texts;
        for (int i = 0; i < 8; ++i)
            texts << QStringLiteral("Zahlung %1 für Jürg").arg(i);
        // blockingMapped() keeps the order of the input, so the lists can be compared as a whole.
        // A failed read gives a null string, which equals none of the texts.
        const QList<QString> decoded = QtConcurrent::blockingMapped(texts, [](const QString& text) {
            const QList<Barcode> codes = Barcode::findQrCodes(Barcode::makeQrImage(text, 3));
            return codes.size() == 1 ? codes[0].text() : QString();
        });
        QCOMPARE(decoded, texts);
    }

    // Large images are thresholded by us and handed to the reader black and white; what it finds must be
    // exactly what it finds thresholding the image itself (same texts, same corners), on dark-on-light and
    // light-on-dark codes, at sizes that are no multiple of the 8-pixel blocks (the last blocks overlap), on
    // grey paper with grain and beside large dark areas (blocks of little contrast).
    void agreesWithTheReadersOwnThresholding_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("inverted");
        const QString text = billPayload("\r\n");
        QTest::newRow("bill page at 300 dpi") << qrbilltest::a4BillPage(text) << false;

        // 1003 is 125 * 8 + 3 and 861 is 107 * 8 + 5, so neither side divides into whole blocks.
        QImage edge = whitePage(QSize(1003, 861));
        QPainter painter(&edge);
        const QImage code = Barcode::makeQrImage(text, 5, 1);
        // Placed flush with the lower right corner and with only one quiet module, the code
        // reaches into the last, overlapping blocks.
        painter.drawImage(edge.width() - code.width(), edge.height() - code.height(), code);
        painter.fillRect(0, 0, 300, 861, QColor(20, 20, 20));
        painter.end();
        QTest::newRow("code at the ragged edge, dark band") << edge << false;

        // 917 leaves a remainder of 5 and 905 one of 1 when divided by 8. The slight turn adds
        // module edges that cross the block borders.
        QImage grain = whitePage(QSize(917, 905));
        painter.begin(&grain);
        painter.drawImage(
            QPoint(83, 61),
            Barcode::makeQrImage(text, 6, 2).transformed(QTransform().rotate(3), Qt::SmoothTransformation));
        painter.end();
        QRandomGenerator random(11);
        for (int y = 0; y < grain.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(grain.scanLine(y));
            for (int x = 0; x < grain.width(); ++x) {
                // Black ends between 50 and 89, white between 160 and 199, so the paper is clearly
                // grey and no pixel reaches the ends of the scale.
                const int grey =
                    qBound(0, 70 + qGray(row[x]) * 110 / 255 + int(random.bounded(40)) - 20, 255);
                row[x] = qRgb(grey, grey, grey);
            }
        }
        QTest::newRow("grey paper with grain") << grain << false;

        QImage negative = Barcode::makeQrImage(QStringLiteral("light on dark, large"), 9, 6);
        negative.invertPixels();
        QTest::newRow("light on dark") << negative << true;
    }
    void agreesWithTheReadersOwnThresholding()
    {
        QFETCH(QImage, image);
        QFETCH(bool, inverted);
        // The reference gets plain grey values. For the negative they are inverted here, so the
        // reader sees dark on light, while findQrCodes() gets the image as it is and has to find
        // the inversion itself.
        QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
        if (inverted)
            gray.invertPixels();
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        hints.setCharacterSet("UTF-8");
        hints.setTryHarder(true);
        // Turning and downscaling are off, so the reference result comes from the image at its own
        // size and orientation.
        hints.setTryRotate(false);
        hints.setTryDownscale(false);
        // ImageView only points at the pixels, so gray must live until the call returns. The row
        // length is passed because QImage pads rows to four bytes: 1003 pixels take 1004 bytes.
        const ZXing::Results expected =
            ZXing::ReadBarcodes(ZXing::ImageView(gray.constBits(), gray.width(), gray.height(),
                                                 ZXing::ImageFormat::Lum, int(gray.bytesPerLine())),
                                hints);
        // The reference itself must find the code, or there would be nothing to compare with.
        // size_t(1) matches the type of size(), as QCOMPARE needs equal types.
        QCOMPARE(expected.size(), size_t(1));
        const QList<Barcode> codes = Barcode::findQrCodes(image);
        QVERIFY2(codes.size() == 1, qPrintable(describeCodes(codes)));
        QCOMPARE(codes[0].text(), QString::fromStdString(expected[0].text()));
        const ZXing::Position& position = expected[0].position();
        // Corners are compared without tolerance: a single pixel decided differently may move
        // them.
        QCOMPARE(codes[0].corners(), QPolygon({QPoint(position.topLeft().x, position.topLeft().y),
                                               QPoint(position.topRight().x, position.topRight().y),
                                               QPoint(position.bottomRight().x, position.bottomRight().y),
                                               QPoint(position.bottomLeft().x, position.bottomLeft().y)}));
    }

    // QR-bill codes made by another generator (with their exact payloads beside them) decode byte for byte.
    void decodesSampleBills()
    {
        ZV_REQUIRE_SHARED(folder, "data/samples/qrbill/sprain_qrcodes");
        const QStringList images = QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        int checked = 0;
        for (const QString& name : images) {
            // Pairs each picture with a text file of the same name. completeBaseName() removes
            // only the last suffix, so dots within a name are kept.
            QFile payload(folder + u'/' + QFileInfo(name).completeBaseName() + QStringLiteral(".txt"));
            if (!payload.exists())
                continue; // a screenshot of a validation report, not a code
            // Opened without the Text flag, so line ends in the payload are not converted and take
            // part in the comparison.
            QVERIFY2(payload.open(QIODevice::ReadOnly), qPrintable(payload.fileName()));
            const QString expected = QString::fromUtf8(payload.readAll());
            const QImage image(folder + u'/' + name);
            QVERIFY2(!image.isNull(), qPrintable(name));
            const QList<Barcode> codes = Barcode::findQrCodes(image);
            QVERIFY2(codes.size() == 1, qPrintable(name + QStringLiteral(": ") + describeCodes(codes)));
            QVERIFY2(codes[0].text() == expected, qPrintable(name));
            ++checked;
        }
        // Without this count an empty folder, or one whose text files are missing, would pass
        // without a single comparison.
        QVERIFY2(checked >= 10, qPrintable(QStringLiteral("only %1 sample codes").arg(checked)));
    }
};

ZV_TEST_CLASS(TestBarcode)
#include "tst_Barcode.moc"
