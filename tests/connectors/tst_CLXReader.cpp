// The CLX answer reader: every element it knows, as tables of answers.
#include "TestMain.h"

#include <QTest>

class TestCLXReader : public QObject
{
    Q_OBJECT
private slots:
};

ZV_TEST_CLASS(TestCLXReader)
#include "tst_CLXReader.moc"
