// The FINNOVA answer reader: the values cut out of an answer, its code page, the refused payments of an upload and the verdict of an embedded pain.002 report.
#include "TestMain.h"

#include <QTest>

class TestFINNOVAReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() {}
};

ZV_TEST_CLASS(TestFINNOVAReader)
#include "tst_FINNOVAReader.moc"
