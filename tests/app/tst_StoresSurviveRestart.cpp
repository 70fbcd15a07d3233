// Every store a user changes survives a restart of the real application: the executable started in a child
// process with its own home and database makes one change through its own commands (the probe of
// ZOLVAN_TEST_ACTIONS) and reports what the stores hold before and after it; it then quits as the menu
// quits, or is killed (SIGKILL) once it said the change was made and what it saves on its own was written;
// a fresh process reports what it finds, which must be what the first held after the change.
#include "PdfTestFiles.h"
#include "TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One run of the executable in `root` (its home, its data and configuration folders, its database).
class StoresChild
{
public:
    StoresChild(const QString& root, const QString& actions)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), root);
        env.insert(QStringLiteral("ZOLVAN_ROOT"), root);
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("ZOLVAN_TEST_ACTIONS"), actions);
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        env.remove(QStringLiteral("ZV_SCREENSHOT_DIR"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZV_APP_EXECUTABLE), {});
    }
    ~StoresChild()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }

    // The first line of standard output that starts with `prefix`, or an empty text when none came.
    QString waitForLine(const QByteArray& prefix)
    {
        for (int i = 0; i < 1200; ++i) {
            const qsizetype start = output.startsWith(prefix) ? 0 : output.indexOf('\n' + prefix) + 1;
            const qsizetype end = start > 0 || output.startsWith(prefix) ? output.indexOf('\n', start) : -1;
            if (end >= 0)
                return QString::fromUtf8(output.mid(start, end - start));
            if (process.state() == QProcess::NotRunning)
                break;
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
        }
        return QString();
    }
    QString errors() { return QString::fromUtf8(process.readAllStandardError()); }

    QProcess process;
    QByteArray output;
};

QJsonObject storesReport(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

QString storesWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? path : QString();
}

// The file the change reads, made in `folder` (it may be moved to the Trash by the import).
QString storesInput(const QString& kind, const QString& folder)
{
    if (kind == QLatin1String("statements")) {
        QFile fixture(QStringLiteral(ZV_TEST_DATA_DIR "/camt053/household-2026-03.xml"));
        return fixture.open(QIODevice::ReadOnly)
                   ? storesWrite(QDir(folder).filePath(QStringLiteral("household-2026-03.xml")),
                                 fixture.readAll())
                   : QString();
    }
    const auto page = [](const QString& text) {
        return pdftest::drawnPdf({[text](QPainter& p) { p.drawText(QPointF(60, 80), text); }});
    };
    if (kind == QLatin1String("e-documents")) // a BCV statement of the own account, named as BCV names it
        return storesWrite(
            QDir(folder).filePath(QStringLiteral("CH7500767000123456789_2024-01-31_E101_ID42.pdf")),
            page(QStringLiteral("Relevé de compte")));
    if (kind == QLatin1String("bills"))
        return storesWrite(QDir(folder).filePath(QStringLiteral("bill.pdf")), page(QStringLiteral("Bill")));
    return QStringLiteral("-");
}

} // namespace

class StoresSurviveRestart : public QObject
{
    Q_OBJECT

    // The change of the row in a fresh home; `killed`: SIGKILL once it is made, else the normal quit.
    void changeThenRestart(bool killed)
    {
        QFETCH(QString, kind);
        QFETCH(QString, mark);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString input = storesInput(kind, root.path());
        QVERIFY(!input.isEmpty());
        const QString first = root.filePath(QStringLiteral("first.json"));
        {
            StoresChild child(root.path(),
                              QStringLiteral("first-binder=Restart,change=%1,input=%2,report=%3%4")
                                  .arg(kind, input, first, killed ? QString() : QStringLiteral(",quit")));
            const QString changed = child.waitForLine("changed ");
            QVERIFY2(!changed.isEmpty(), qPrintable(child.errors()));
            QVERIFY2(changed.startsWith(QStringLiteral("changed %1 made=1").arg(kind)), qPrintable(changed));
            if (killed) {
                child.process.kill();
                QVERIFY(child.process.waitForFinished(10000));
            } else {
                QVERIFY(child.process.waitForFinished(60000));
                QCOMPARE(child.process.exitStatus(), QProcess::NormalExit);
                QCOMPARE(child.process.exitCode(), 0);
            }
        }
        const QJsonValue before = storesReport(first + QStringLiteral(".before")).value(kind);
        const QJsonValue after = storesReport(first).value(kind);
        QVERIFY2(after.isArray() && after != before, qPrintable(kind));
        const QString held = after.toVariant().toStringList().join(QLatin1Char('|'));
        QVERIFY2(held.contains(mark), qPrintable(held));

        const QString second = root.filePath(QStringLiteral("second.json"));
        StoresChild child(root.path(), QStringLiteral("report=%1,quit").arg(second));
        QVERIFY2(!child.waitForLine("ready ").isEmpty(), qPrintable(child.errors()));
        QVERIFY(child.process.waitForFinished(60000));
        QCOMPARE(child.process.exitCode(), 0);
        const QJsonValue found = storesReport(second).value(kind);
        QCOMPARE(found.toVariant().toStringList(), after.toVariant().toStringList());
    }

    // The kind of change, and a text it leaves among what its store holds.
    static void rows()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("mark");
        QTest::newRow("payments") << "payments"
                                  << "Restart Payee";
        QTest::newRow("beneficiaries and groups")
            << "beneficiaries"
            << "Restart Beneficiary in Restart Group";
        QTest::newRow("own accounts") << "own-accounts"
                                      << "Restart Account CH5604835012345678009";
        QTest::newRow("app preferences") << "app-preferences"
                                         << "ordersInverted=";
        QTest::newRow("binder preferences") << "binder-preferences"
                                            << "accountingApp=";
        QTest::newRow("statement store") << "statements"
                                         << "household-2026-03.xml: 3";
        QTest::newRow("e-documents store") << "e-documents"
                                           << "ID42";
        QTest::newRow("bills") << "bills"
                               << ".pdf";
        QTest::newRow("bank logins") << "bank-logins"
                                     << "Restart-login";
        QTest::newRow("accounting records")
            << "accounting"
            << "6570 Restart IT";
        QTest::newRow("hidden binders") << "hidden-binders"
                                        << "Restart";
    }

private slots:
    void changeSurvivesQuit_data()
    {
#ifdef ZV_SANITIZED_BUILD
        QSKIP("The quit half runs in the optimised build; here each start of the sanitized executable costs "
              "seconds, and the kill half covers the saves made at once and the crash backup.");
#endif
        rows();
    }
    void changeSurvivesQuit() { changeThenRestart(false); }
    void changeSurvivesKill_data() { rows(); }
    void changeSurvivesKill() { changeThenRestart(true); }
};

ZV_TEST_CLASS(StoresSurviveRestart)
#include "tst_StoresSurviveRestart.moc"
