#include "TestMain.h"

#include "GoldenImage.h"
#include "foundation/ZVNColors.h"
#include "rules/BankLogos.h"
#include "rules/ZVNClearingsManager.h"

#include <QtTest>

namespace {

ClearingEntry bank(const QString& clearing, const QString& head, const QString& name)
{
    return {{ClearingKeys::clearing, clearing},
            {ClearingKeys::clearingHead, head},
            {ClearingKeys::bank, name},
            {ClearingKeys::zip, QStringLiteral("8001")},
            {ClearingKeys::city, QStringLiteral("Zürich")}};
}

std::unique_ptr<ZVNClearingsManager> directory()
{
    const ClearingEntries entries{
        bank("700", "700", QStringLiteral("Zürcher Kantonalbank")),
        bank("701", "700", QStringLiteral("Zürcher Kantonalbank Filiale Winterthur")),
        bank("8080", "8080",
             QStringLiteral("Raiffeisenbank Region Burgdorf und Emmental Genossenschaft mit langem Namen")),
    };
    const QHash<QString, QString> heads{{"700", "700"}, {"701", "700"}, {"8080", "8080"}};
    return std::make_unique<ZVNClearingsManager>(entries, QHash<QString, ClearingEntry>(), heads);
}

// The bounding box of everything not white.
QRect inkBox(const QImage& image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 200)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class BankNameLogo : public QObject
{
    Q_OBJECT
private slots:
    void nameStringIsBoldDarkGreyCentred()
    {
        const auto clearings = directory();
        const ZVNBankLogos logos(*clearings);
        QVERIFY(logos.bankLogoStringWithClearing(QString(), 12).isNull());
        const AttributedText text = logos.bankLogoStringWithClearing(QStringLiteral("00700"), 14);
        QCOMPARE(text.string(), QStringLiteral("Zürcher Kantonalbank"));
        const TextAttributes attributes = text.attributesAt(0);
        QVERIFY(attributes.font.bold());
        QCOMPARE(attributes.font.pixelSize(), 14);
        QCOMPARE(attributes.foreground, ZVNColors::darkGray());
        QCOMPARE(*attributes.alignment, Qt::Alignment(Qt::AlignHCenter));
        QCOMPARE(logos.bankLogoStringWithClearing(QStringLiteral("999"), 12).string(), QStringLiteral("?"));
    }

    void logoIsSharedByTheHeadOffice()
    {
        const auto clearings = directory();
        ZVNBankLogos logos(*clearings);
        const QImage first = logos.logoForClearing(QStringLiteral("701"));
        QCOMPARE(first.size(), QSize(210, 33));
        // Every clearing of the head office gets the picture made first, with the branch's name.
        QCOMPARE(logos.logoForClearing(QStringLiteral("700")), first);
        const QRect box = inkBox(first);
        QVERIFY(!box.isEmpty());
        QVERIFY(box.width() <= 200);
        QVERIFY(qAbs((box.left() + box.right()) / 2 - 105) <= 3);
        QVERIFY(qAbs((box.top() + box.bottom()) / 2 - 16) <= 4);
        QCOMPARE(first.pixelColor(0, 0), QColor(Qt::white));
    }

    void longNamesShrinkToFit()
    {
        const auto clearings = directory();
        ZVNBankLogos logos(*clearings);
        const QImage logo = logos.logoForClearing(QStringLiteral("8080"));
        QVERIFY(inkBox(logo).width() <= 200);
        QVERIFY(inkBox(logo).width() > 150);
        const auto compared = golden::compareWithGolden(logo, QStringLiteral("bankLogo-8080.png"));
        QVERIFY2(compared.matches, qPrintable(compared.message));
    }

    void unknownBankIsAQuestionMark()
    {
        const auto clearings = directory();
        ZVNBankLogos logos(*clearings);
        const QRect box = inkBox(logos.logoForClearing(QStringLiteral("4242")));
        QVERIFY(!box.isEmpty());
        QVERIFY(box.width() < 20);
    }
};

ZV_TEST_CLASS(BankNameLogo)
#include "tst_BankNameLogo.moc"
