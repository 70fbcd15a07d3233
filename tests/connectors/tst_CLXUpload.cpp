// The CLX payments upload against the local peer.
#include "TestMain.h"

#include <QTest>

class TestCLXUpload : public QObject
{
    Q_OBJECT
private slots:
};

ZV_TEST_CLASS(TestCLXUpload)
#include "tst_CLXUpload.moc"
