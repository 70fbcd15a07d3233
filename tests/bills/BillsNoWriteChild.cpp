// The child process of the no-write-permission test, run under a user id of its own: makes the database's
// bills folder (without write permission when asked), reads one bill into a new binder and tells what came
// of it, one line each: "PAYMENTS <n>", "ALERT <title>" per alert, "BEEPS <n>", "SOURCE <1 when the bill's
// file is still where it was>".
// Usage: bills_no_write_child <bill> readonly|writable
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfImportHost.h"
#include "foundation/DataTreePaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cstdio>

namespace {

class BillsNoWriteHost : public ZVNPdfImportHost
{
public:
    QStringList alerts;
    int beeps = 0;
    void showAlert(const QString& title, const QString&) override { alerts << title; }
    void beep() override { ++beeps; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString bill = QString::fromLocal8Bit(argv[1]);
    const QString folder = billsPDFFolderPath();
    if (!QDir().mkpath(folder) || !QDir().mkpath(temporaryBillsFolderPath()))
        return 3;
    if (qstrcmp(argv[2], "readonly") == 0 &&
        !QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup))
        return 4;

    ZVNDocument document;
    document.setFileURL(QDir(QFileInfo(folder).absolutePath()).filePath(QStringLiteral("NoWrite.ZVda")));
    BillsNoWriteHost host;
    ZVNPdfImportHost::install(&host);
    auto& common = ZVNCommonInDocument6And7::sharedCommonInDocument6And7();
    common.setCurrentDocument(&document);
    common.importPDFAtPath(bill);
    if (!QTest::qWaitFor([&] { return common.isAllOcrActivityFinished(); }, 60000))
        return 5;
    std::printf("PAYMENTS %d\n", int(document.allPayments().size()));
    for (const QString& alert : host.alerts)
        std::printf("ALERT %s\n", qPrintable(alert));
    std::printf("BEEPS %d\nSOURCE %d\n", host.beeps, QFileInfo(bill).isFile() ? 1 : 0);
    common.documentWillClose(&document);
    ZVNPdfImportHost::install(nullptr);
    return 0;
}
