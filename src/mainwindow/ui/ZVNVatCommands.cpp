#include "mainwindow/ui/ZVNVatCommands.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "model/MyAccount.h"
#include "paymentfiles/accounting/ZVNAccountingExport.h"
#include "paymentfiles/accounting/ZVNVatExporter.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>

namespace {

QString vatCommandsFilled(const QString& key, const QString& value)
{
    QString text = localizedMiscString(key);
    const qsizetype at = text.indexOf(QLatin1String("%@"));
    return at < 0 ? text : text.replace(at, 2, value);
}

} // namespace

ZVNVatCommands& ZVNVatCommands::install(ZVNWindowController& controller)
{
    if (ZVNVatCommands* existing = of(controller))
        return *existing;
    auto* commands = new ZVNVatCommands(controller);
    commands->registerItems();
    return *commands;
}

ZVNVatCommands* ZVNVatCommands::of(const ZVNWindowController& controller)
{
    return controller.findChild<ZVNVatCommands*>(QStringLiteral("vatCommands"), Qt::FindDirectChildrenOnly);
}

ZVNVatCommands::ZVNVatCommands(ZVNWindowController& controller) : QObject(&controller), controller_(controller)
{
    setObjectName(QStringLiteral("vatCommands"));
}

ZVNVatCommands::~ZVNVatCommands() = default;

void ZVNVatCommands::registerItems()
{
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller_);
    if (!bar)
        return;
    quarters_ = new QMenu(localizedMiscString(QStringLiteral("vatMenuTitle")), &controller_.window());
    quarters_->setObjectName(QStringLiteral("vatQuartersMenu"));
    for (int tag = 1; tag <= 4; ++tag) {
        QAction* quarter = quarters_->addAction(QString());
        quarter->setObjectName(QStringLiteral("exportVat:%1").arg(tag));
        quarter->setProperty("zvnTag", tag);
        connect(quarter, &QAction::triggered, this, [this, tag] { exportVat(tag); });
    }
    // The periods follow the calendar: they are titled afresh each time the menu opens.
    refreshQuarters();
    connect(quarters_, &QMenu::aboutToShow, this, &ZVNVatCommands::refreshQuarters);

    ZVNMenuRegistry::Item item;
    item.menu = ZVNMenuRegistry::fileMenu;
    item.action = QStringLiteral("exportVat:");
    item.title = localizedMiscString(QStringLiteral("vatMenuTitle"));
    item.group = 50;
    QAction* action = bar->registry().registerItem(std::move(item));
    action->setMenu(quarters_);
}

void ZVNVatCommands::refreshQuarters()
{
    const QList<QAction*> actions = quarters_->actions();
    for (QAction* quarter : actions) {
        const int tag = quarter->property("zvnTag").toInt();
        quarter->setText(ZVNVatExporter::vatMenuTitleForTag(tag));
    }
}

QString ZVNVatCommands::exportVat(int tag)
{
    const QString quarter = ZVNVatExporter::quarterForTag(tag);
    const QString year = ZVNVatExporter::yearForTag(tag);
    ZVNDocument* document = controller_.document();
    if (quarter.isEmpty() || !document)
        return QString();
    ZVNData& data = document->zvnData();
    const QString binder = document->documentNameWithoutExtension();
    // The accounting file's rules fill in accounting dates: they are kept through this binder, as edits.
    ZVNAccountingExport::sharedAccountingExport().setDocument(document);
    ZVNVatExporter::clearPreviousExportForYear(binder, year, quarter);
    QString message;
    QString folder;
    for (const QString& iban : data.allMyIBANs()) {
        ZVNVatExporter exporter(data, binder, iban, year, quarter);
        folder = exporter.vatDirectory();
        ZVNError error;
        const bool written = exporter.exportFilesGetError(&error);
        const std::shared_ptr<MyAccount> account = data.myAccountWithAnyAccountRepresentation(iban);
        message += (account ? account->myAccountName() : QString()) + QLatin1Char('\n') + iban + QLatin1Char('\n');
        QStringList names;
        for (const QString& path : exporter.writtenFiles())
            names << QFileInfo(path).fileName();
        if (!names.isEmpty())
            message += vatCommandsFilled(QStringLiteral("vatNotificationWritten"), names.join(QStringLiteral(", "))) +
                       QLatin1Char('\n');
        QStringList failures = exporter.failures();
        failures.removeAll(QString());
        if (exporter.writtenFiles().isEmpty() && failures.isEmpty() && !written)
            failures << error.localizedDescription();
        if (!failures.isEmpty())
            message += vatCommandsFilled(QStringLiteral("vatNotificationFailed"), failures.join(QStringLiteral(" "))) +
                       QLatin1Char('\n');
        message += QLatin1Char('\n');
    }
    QApplication::beep();
    auto* alert = new QMessageBox(QMessageBox::Information,
                                  vatCommandsFilled(QStringLiteral("vatNotificationTitle"),
                                                    QFileInfo(folder).fileName()),
                                  vatCommandsFilled(QStringLiteral("vatNotificationTitle"),
                                                    QFileInfo(folder).fileName()),
                                  QMessageBox::Ok, &controller_.window());
    alert->setObjectName(QStringLiteral("vatExportAlert"));
    alert->setInformativeText(message.trimmed());
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    return message.trimmed();
}
