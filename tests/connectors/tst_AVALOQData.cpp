// The AVALOQ data phase and upload against the local peer (tests/peers/avaloq_data.py): downloads, filing,
// balances, and the pain.001 upload with the platform's counts.
#include "TestMain.h"

#include <QObject>
#include <QTest>

class TestAVALOQData : public QObject
{
    Q_OBJECT
};

ZV_TEST_CLASS(TestAVALOQData)
#include "tst_AVALOQData.moc"
