// The FINNOVA downloads against the local peer: the e-documents of the contract's accounts and the MT940 statements.
#include "TestMain.h"

#include <QTest>

class TestFINNOVADownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() {}
};

ZV_TEST_CLASS(TestFINNOVADownloads)
#include "tst_FINNOVADownloads.moc"
