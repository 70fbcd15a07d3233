#include "TestMain.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"

#include <QDir>
#include <QFile>
#include <QTest>

// Published slip samples beside the repository: orange-slip code lines and QR-bill payloads.
class TestSlipSamples : public QObject
{
    Q_OBJECT
private slots:
    void orangeSlipCodeLines()
    {
        ZV_REQUIRE_SHARED(path, "data/samples/reference/esr/esr_codelines.tsv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        int checked = 0;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        for (const QString& line : lines.mid(1)) {
            const QStringList cells = line.split(u'\t');
            if (cells.size() < 5 || cells.at(3).isEmpty() || cells.at(4).isEmpty())
                continue;
            const QString& type = cells.at(1);
            const QString& reference = cells.at(3);
            const QString& account = cells.at(4);
            const bool referenceVerifies =
                !type.contains(QLatin1String("reference check digit does not verify"));
            const QString row = reference + u' ' + account;
            if (type.startsWith(QLatin1String("ES red slip"))) {
                // a bank payment through a postal account without reference
                QVERIFY2(CheckSum::checkPAWithoutRef(account), qPrintable(row));
                QVERIFY2(!CheckSum::checkRefForPA(reference, account), qPrintable(row));
            } else {
                QVERIFY2(CheckSum::checkPAWithRef(account) || CheckSum::checkPAWithEuroRef(account),
                         qPrintable(row));
                QCOMPARE(CheckSum::checkRefForPA(reference, account), referenceVerifies);
            }
            QCOMPARE(CheckSum::checkRef(reference), referenceVerifies);
            ++checked;
        }
        QVERIFY(checked >= 15);
    }

    void qrBillPayloads()
    {
        ZV_REQUIRE_SHARED(folder, "data/samples/qrbill");
        QStringList files;
        for (const char* sub : {"payloads", "sprain_qrcodes"})
            for (const QFileInfo& info :
                 QDir(folder + u'/' + QLatin1String(sub)).entryInfoList({QStringLiteral("*.txt")}))
                files.append(info.filePath());
        QVERIFY(files.size() >= 6);
        int qr = 0;
        for (const QString& path : files) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (QString& line : lines)
                if (line.endsWith(u'\r'))
                    line.chop(1);
            if (lines.size() < 29 || lines.at(0) != u"SPC")
                continue;
            const QString& iban = lines.at(3);
            const QString& referenceType = lines.at(27);
            const QString& reference = lines.at(28);
            QVERIFY2(isSwissIBAN(iban), qPrintable(path));
            // the reference type follows the account: QR references only with a QR-IBAN
            QCOMPARE(isQRIBAN(iban), referenceType == u"QRR");
            if (referenceType == u"QRR") {
                QCOMPARE(reference.size(), 27);
                QVERIFY2(CheckSum::checkRef(reference), qPrintable(reference));
                ++qr;
            } else if (referenceType == u"SCOR") {
                QVERIFY2(CheckSum::checkRefScor(reference), qPrintable(reference));
            }
        }
        QVERIFY(qr > 0);
    }
};

ZV_TEST_CLASS(TestSlipSamples)
#include "tst_SlipSamples.moc"
