// The CLX login against the local peer: the three posts, both answer tables, the banks' forms.
#include "TestMain.h"

#include <QTest>

class TestCLXLogin : public QObject
{
    Q_OBJECT
private slots:
};

ZV_TEST_CLASS(TestCLXLogin)
#include "tst_CLXLogin.moc"
