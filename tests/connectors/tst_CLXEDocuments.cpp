// The CLX e-documents against the local peer.
#include "TestMain.h"

#include <QTest>

class TestCLXEDocuments : public QObject
{
    Q_OBJECT
private slots:
};

ZV_TEST_CLASS(TestCLXEDocuments)
#include "tst_CLXEDocuments.moc"
