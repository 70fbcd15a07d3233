// Statement files come from outside: whatever stands under a statement's name, every reader reads it the
// one safe way. A named pipe with a writer behind it is refused before anything is read from it, while the
// same bytes in a regular file are read.
#include "FifoFeeder.h"
#include "TestMain.h"
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "statements/mt940/MT940SwiftFileParser.h"
#include "statements/mt940/MT940Utilities.h"
#include "statements/postfinance/MT940SwiftFileParserPF.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Whether the reader of that name took statement data from the file.
bool outsideFileReadBy(const QString& reader, const QString& path)
{
    if (reader == QLatin1String("mt940"))
        return !MT940Utilities::stringToParseAtPath(path).isEmpty();
    if (reader == QLatin1String("mt940 entries"))
        return MT940SwiftFileParser::containsEntriesAtPath(path);
    if (reader == QLatin1String("postfinance")) {
        MT940SwiftFileParserPF parser(path);
        parser.setReportsToErrorLog(false);
        return parser.parse();
    }
    ZVNCamt053Parser parser(ZVNISO20022Parser::Source::xmlFilePath(path));
    parser.setReportsToErrorLog(false);
    return parser.statementsCount() > 0;
}

} // namespace

class StatementFilesFromOutside : public QObject
{
    Q_OBJECT

private slots:
    void namedPipeIsRefused_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("fixture");
        QTest::newRow("MT940 text") << "mt940"
                                    << "mt940/generic.sta";
        QTest::newRow("MT940 entries test") << "mt940 entries"
                                            << "mt940/generic.sta";
        QTest::newRow("postal bank XML") << "postfinance"
                                         << "postfinance/statement.xml";
        QTest::newRow("camt.053") << "camt053"
                                  << "camt053/household-2026-03.xml";
    }
    void namedPipeIsRefused()
    {
        QFETCH(QString, reader);
        QFETCH(QString, fixture);
        QFile source(QStringLiteral(ZV_TEST_DATA_DIR "/") + fixture);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        QTemporaryDir folder;
        const QString name = QFileInfo(fixture).fileName();

        const QString regular = QDir(folder.path()).filePath(QStringLiteral("regular-") + name);
        QFile copy(regular);
        QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size());
        copy.close();
        QVERIFY2(outsideFileReadBy(reader, regular), "the fixture itself is not read");

        const QString pipe = QDir(folder.path()).filePath(name);
        const FifoFeeder feeder(pipe, bytes);
        QVERIFY(feeder.made());
        QVERIFY2(!outsideFileReadBy(reader, pipe), "a named pipe was read as a statement file");
    }
};

ZV_TEST_CLASS(StatementFilesFromOutside)
#include "tst_StatementFilesFromOutside.moc"
