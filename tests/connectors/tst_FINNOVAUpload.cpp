// The FINNOVA payments upload against the local peer: the multipart pain.001, the bank's verdict and what happens to the orders.
#include "TestMain.h"

#include <QTest>

class TestFINNOVAUpload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() {}
};

ZV_TEST_CLASS(TestFINNOVAUpload)
#include "tst_FINNOVAUpload.moc"
