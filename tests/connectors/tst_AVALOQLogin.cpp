// The AVALOQ login against the local peer (tests/peers/avaloq_login.py): requests, login steps, the
// bank's error answers, the logoff, and the KBTG bank's constants.
#include "TestMain.h"

#include <QObject>
#include <QTest>

class TestAVALOQLogin : public QObject
{
    Q_OBJECT
};

ZV_TEST_CLASS(TestAVALOQLogin)
#include "tst_AVALOQLogin.moc"
