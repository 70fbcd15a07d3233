// The CLX statement downloads against the local peer.
#include "TestMain.h"

#include <QTest>

class TestCLXStatements : public QObject
{
    Q_OBJECT
private slots:
};

ZV_TEST_CLASS(TestCLXStatements)
#include "tst_CLXStatements.moc"
