#include "TestMain.h"
#include "connection/ZVNSecretMasker.h"

#include <QTest>

class TestSecretMasker : public QObject
{
    Q_OBJECT
};

ZV_TEST_CLASS(TestSecretMasker)
#include "tst_SecretMasker.moc"
