// A dragged-payments file comes from anywhere: a FIFO under its name is refused without being opened,
// also when a writer behind it holds real dragged payments.
#include "FifoFeeder.h"
#include "TestMain.h"
#include "binder/DraggedPayments.h"
#include "binder/ZVNDocument.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class DraggedPaymentsFiles : public QObject
{
    Q_OBJECT

private slots:
    void fifoIsRefusedUnopened()
    {
        QFile reference(QStringLiteral(ZV_TEST_DATA_DIR "/archives/dragged-payments.ZVDrag"));
        QVERIFY(reference.open(QIODevice::ReadOnly));
        const QByteArray bytes = reference.readAll();
        QVERIFY(DraggedPayments::paymentsFromData(bytes).value_or(PaymentList()).size() > 0);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe.ZVDrag"));
        FifoFeeder fifo(path, bytes);
        QVERIFY(fifo.made());

        QString error;
        QVERIFY(!DraggedPayments::paymentsFromFile(path, &error));
        QVERIFY2(error.contains(QLatin1String("not a regular file")), qPrintable(error));
        // The document's import (a drop on the list, a double-click in the file manager) says why.
        ZVNDocument document;
        error.clear();
        QVERIFY(!document.importDraggedPaymentsAtPath(path, &error));
        QVERIFY2(error.contains(QLatin1String("not a regular file")), qPrintable(error));
        QVERIFY(document.allPayments().isEmpty());
    }
};

ZV_TEST_CLASS(DraggedPaymentsFiles)
#include "tst_DraggedPaymentsFiles.moc"
