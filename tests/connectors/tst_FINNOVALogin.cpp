// The FINNOVA login against the local peer: the request frame, the pre-login notice, the second factors, the change of password and the logoff.
#include "TestMain.h"

#include <QTest>

class TestFINNOVALogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() {}
};

ZV_TEST_CLASS(TestFINNOVALogin)
#include "tst_FINNOVALogin.moc"
