#include "connection/ui/ZVNMatchAccountsSheetController.h"

#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/MyAccountBankTables.h"
#include "rules/AccountRules.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

enum MatchColumn {
    MatchColumnName,
    MatchColumnAccount,
    MatchColumnBank,
    MatchColumnChoice,
    MatchColumnCount
};

} // namespace

ZVNMatchAccountsSheetController::ZVNMatchAccountsSheetController(QWidget* parent)
    : QDialog(parent), table_(new QTableWidget(0, MatchColumnCount, this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName(QStringLiteral("ZVNMatchAccounts-B"));
    setWindowTitle(tr("Accounts at the bank"));
    setWindowModality(Qt::WindowModal);
    auto* intro =
        new QLabel(tr("Your bank names these accounts its own way. Choose for each of your accounts "
                      "the account the bank shows for it, or leave it out of bank connections."),
                   this);
    intro->setWordWrap(true);
    table_->setObjectName(QStringLiteral("zolVanTableView"));
    table_->setHorizontalHeaderLabels(
        {tr("Own account"), tr("Account"), tr("Bank"), tr("Account at the bank")});
    table_->verticalHeader()->hide();
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(buttons_, &QDialogButtonBox::accepted, this, &ZVNMatchAccountsSheetController::ok);
    connect(buttons_, &QDialogButtonBox::rejected, this, [this] { done(0); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(table_, 1);
    layout->addWidget(buttons_);
    resize(720, 320);
}

void ZVNMatchAccountsSheetController::setupWithInfos(const QList<QVariantMap>& infos)
{
    matching_.setupWithInfos(infos);
    reloadTable();
}

QComboBox* ZVNMatchAccountsSheetController::menuOfRow(int row) const
{
    return qobject_cast<QComboBox*>(table_->cellWidget(row, MatchColumnChoice));
}

void ZVNMatchAccountsSheetController::reloadTable()
{
    const QList<QVariantMap>& rows = matching_.myAccountsDictionaries();
    table_->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const QVariantMap& record = rows.at(row);
        const QString bank = record.value(QStringLiteral("myBank")).toString();
        table_->setItem(row, MatchColumnName,
                        new QTableWidgetItem(record.value(QStringLiteral("myAccountName")).toString()));
        table_->setItem(
            row, MatchColumnAccount,
            new QTableWidgetItem(formattedIBAN(record.value(QStringLiteral("myAccount")).toString())));
        table_->setItem(row, MatchColumnBank,
                        new QTableWidgetItem(MyAccountBankTables::bankNameForBankIdentifier(bank)));
        auto* menu = menuOfRow(row);
        if (!menu) {
            menu = new QComboBox(table_);
            menu->setObjectName(QStringLiteral("myAccountForBankConnection"));
            table_->setCellWidget(row, MatchColumnChoice, menu);
            connect(menu, &QComboBox::activated, this, [this, menu](int index) {
                for (int r = 0; r < table_->rowCount(); ++r)
                    if (menuOfRow(r) == menu) {
                        table_->selectRow(r);
                        matching_.chooseMenuIndexForRow(r, index < 2 ? index : index - 1);
                    }
                reloadTable();
            });
        }
        const QSignalBlocker blocker(menu);
        menu->clear();
        menu->addItems(matching_.menuTitlesForRow(row));
        menu->insertSeparator(2);
        // The separator takes a place in the pop-up after the first two items.
        const int index = matching_.menuIndexForRow(row);
        menu->setCurrentIndex(index >= 2 ? index + 1 : index);
    }
}

void ZVNMatchAccountsSheetController::ok()
{
    if (!matching_.hasDisabledRow()) {
        done(1);
        return;
    }
    QApplication::beep();
    warning_ = new QMessageBox(QMessageBox::Warning, localizedAlertString(QStringLiteral("351a")),
                               localizedAlertString(QStringLiteral("351b")), QMessageBox::Ok, this);
    warning_->setObjectName(QStringLiteral("disableWarning"));
    warning_->setWindowModality(Qt::WindowModal);
    warning_->setAttribute(Qt::WA_DeleteOnClose);
    connect(warning_, &QMessageBox::finished, this, [this] {
        warning_ = nullptr;
        done(1);
    });
    warning_->open();
}

ZVNMatchAccountsSheetController* ZVNMatchAccountsSheetController::raiseMatchAccountsSheet(
    QWidget* window, ZVNData& data, const QList<QVariantMap>& items, bool matchAutomatically,
    std::function<void()> applied)
{
    const QList<QVariantMap> records = ZVNAccountsMatching::recordsToMatch(data, items, matchAutomatically);
    if (records.isEmpty())
        return nullptr;
    // Made once per window and kept, as the window keeps its other sheets.
    auto* sheet =
        window ? window->findChild<ZVNMatchAccountsSheetController*>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
    if (!sheet)
        sheet = new ZVNMatchAccountsSheetController(window);
    QObject::disconnect(sheet, &QDialog::finished, nullptr, nullptr);
    sheet->setupWithInfos(records);
    ZVNData* target = &data;
    QPointer<QWidget> owner(window);
    connect(sheet, &QDialog::finished, sheet, [sheet, target, owner, applied = std::move(applied)](int code) {
        if (code != 1)
            return;
        ZVNAccountsMatching::applyMatchedRecordsAndNotify(*target, sheet->myAccountsDictionaries(),
                                                          owner.data());
        if (applied)
            applied();
    });
    sheet->open();
    return sheet;
}
