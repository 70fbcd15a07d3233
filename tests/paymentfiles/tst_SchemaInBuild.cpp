// The repository alone makes an application that validates its payment files: a copy of the source tree
// with nothing beside it is configured (no build), and the official pain.001 schema is among the resources
// compiled in, taken from the copy itself.
#include "TestMain.h"
#include "platform/XmlSchema.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Copies the source tree without version control, build folders and other hidden entries.
bool schemaInBuildCopyTree(const QString& from, const QString& to, QString* error)
{
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = source.relativeFilePath(path);
        const QString top = relative.section(QLatin1Char('/'), 0, 0);
        if (top.startsWith(QLatin1Char('.')) || top.startsWith(QLatin1String("build")))
            continue;
        const QString target = QDir(to).filePath(relative);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(path, target)) {
            *error = QStringLiteral("cannot copy %1").arg(relative);
            return false;
        }
    }
    return true;
}

} // namespace

class SchemaInBuild : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void repositoryAloneCompilesTheSchemaIn()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // "repository" has no "shared" beside it.
        const QString copy = root.filePath(QStringLiteral("repository"));
        const QString build = root.filePath(QStringLiteral("build"));
        QString error;
        QVERIFY2(schemaInBuildCopyTree(QStringLiteral(ZV_SOURCE_DIR), copy, &error), qPrintable(error));
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("shared"))));

        QProcess cmake;
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        cmake.start(QStringLiteral(ZV_CMAKE_COMMAND),
                    {QStringLiteral("-S"), copy, QStringLiteral("-B"), build, QStringLiteral("-G"),
                     QStringLiteral(ZV_CMAKE_GENERATOR), QStringLiteral("-DZV_TESTS=OFF")});
        QVERIFY(cmake.waitForFinished(240000));
        const QString log = QString::fromLocal8Bit(cmake.readAll());
        QVERIFY2(cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0, qPrintable(log));

        // The resource lists the configuration generated: the schema is in one, as a file of the copy.
        QString schemaFile;
        QDirIterator lists(build, {QStringLiteral("*.qrc")}, QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        static const QRegularExpression entry(
            QStringLiteral("<file alias=\"pain\\.001\\.001\\.03\\.ch\\.02\\.xsd\">([^<]+)</file>"));
        while (lists.hasNext()) {
            QFile list(lists.next());
            QVERIFY(list.open(QIODevice::ReadOnly));
            const QRegularExpressionMatch match = entry.match(QString::fromUtf8(list.readAll()));
            if (match.hasMatch())
                schemaFile = match.captured(1);
        }
        QVERIFY2(!schemaFile.isEmpty(), qPrintable(log));
        QVERIFY2(QFileInfo(schemaFile).canonicalFilePath().startsWith(QDir(copy).canonicalPath() + '/'),
                 qPrintable(schemaFile));
        QString schemaError;
        const XmlSchema schema = XmlSchema::fromFile(schemaFile, &schemaError);
        QVERIFY2(schema.isAvailable(), qPrintable(schemaError));
        QCOMPARE(schema.targetNamespace(), XmlSchema::pain001Namespace());
    }
};

ZV_TEST_CLASS(SchemaInBuild)
#include "tst_SchemaInBuild.moc"
