#include "mainwindow/ui/ZVNMyAccountsSheet.h"

#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "panes/ZVNManageMyAccounts.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"
#include "rules/IBANFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "slips/ui/ZVNTextField.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The account's fields in the sheet's order: property, label key, most characters (0: no limit; -1: an
// IBAN field).
struct MyAccountsSheetField
{
    const char* property;
    const char* label;
    int length;
};
const MyAccountsSheetField myAccountsSheetFields[] = {
    {"myAccountName", "labelAccountName", 40},
    {"myClearing", "labelClearing", 7},
    {"myBankNameShortUserDefined", "labelBankShort", 5},
    {"myAccount", "labelAccountNumber", 0},
    {"myIBAN", "labelIBAN", -1},
    {"myTaxesDebitAccount", "labelTaxesDebitAccount", 0},
    {"myName", "labelAccountHolder", 70},
    {"myAdress", "labelAdress", 40},
    {"myZip", "labelMyZip", 16},
    {"myCity", "labelMyCity", 35},
    {"myTelebankingContract", "labelContractBank", 0},
    {"accMyAccountNumber", "labelAccountingNumber", 0},
};

QString myAccountsSheetText(ZVNTextField* field)
{
    return field ? field->text().trimmed() : QString();
}

const char* const myAccountsSheetObjectName = "myAccountsSheet";

} // namespace

ZVNMyAccountsSheet* ZVNMyAccountsSheet::openOn(ZVNWindowController& controller)
{
    ZVNDocument* document = controller.document();
    if (!document)
        return nullptr;
    if (ZVNMyAccountsSheet* open = of(controller))
        return open;
    auto* sheet = new ZVNMyAccountsSheet(*document, &controller.window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

ZVNMyAccountsSheet* ZVNMyAccountsSheet::of(const ZVNWindowController& controller)
{
    for (auto* sheet : controller.window().findChildren<ZVNMyAccountsSheet*>(
             QString::fromLatin1(myAccountsSheetObjectName), Qt::FindDirectChildrenOnly))
        if (sheet->isVisible())
            return sheet;
    return nullptr;
}

ZVNMyAccountsSheet::ZVNMyAccountsSheet(ZVNDocument& document, QWidget* parent)
    : QDialog(parent), document_(document), editor_(std::make_unique<ZVNManageMyAccounts>(document.zvnData()))
{
    setObjectName(QString::fromLatin1(myAccountsSheetObjectName));
    setWindowTitle(localizedMiscString(QStringLiteral("myAccountsWindowTitle")));
    setWindowModality(Qt::WindowModal);

    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns, 1);

    auto* left = new QVBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("myAccountsList"));
    list_->setMinimumWidth(180);
    left->addWidget(list_, 1);
    emptyHint_ = new QLabel(localizedMiscString(QStringLiteral("myAccountsEmptyHint")), this);
    emptyHint_->setObjectName(QStringLiteral("myAccountsEmptyHint"));
    emptyHint_->setWordWrap(true);
    emptyHint_->setForegroundRole(QPalette::PlaceholderText);
    left->addWidget(emptyHint_);
    auto* buttons = new QHBoxLayout;
    newButton_ = new QToolButton(this);
    newButton_->setObjectName(QStringLiteral("newButton"));
    newButton_->setText(QStringLiteral("+"));
    newButton_->setToolTip(localizedMiscString(QStringLiteral("myAccountsNewTooltip")));
    deleteButton_ = new QToolButton(this);
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    deleteButton_->setText(QStringLiteral("\u2212"));
    deleteButton_->setToolTip(localizedMiscString(QStringLiteral("myAccountsDeleteTooltip")));
    buttons->addWidget(newButton_);
    buttons->addWidget(deleteButton_);
    buttons->addStretch(1);
    left->addLayout(buttons);
    columns->addLayout(left);

    auto* pane = new QWidget(this);
    buildFields(pane);
    columns->addWidget(pane, 2);

    faultLabel_ = new QLabel(this);
    faultLabel_->setObjectName(QStringLiteral("faultLabel"));
    faultLabel_->setWordWrap(true);
    faultLabel_->setStyleSheet(QStringLiteral("color: #b00020;"));
    outer->addWidget(faultLabel_);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton_ = box->button(QDialogButtonBox::Ok);
    cancelButton_ = box->button(QDialogButtonBox::Cancel);
    okButton_->setDefault(true);
    outer->addWidget(box);

    connect(box, &QDialogButtonBox::accepted, this, &ZVNMyAccountsSheet::accept);
    connect(box, &QDialogButtonBox::rejected, this, &ZVNMyAccountsSheet::reject);
    connect(newButton_, &QToolButton::clicked, this, &ZVNMyAccountsSheet::newAccount);
    connect(deleteButton_, &QToolButton::clicked, this, &ZVNMyAccountsSheet::deleteAccount);
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        if (loading_)
            return;
        saveSelectedAccount(); // the fields still show the account being left
        displaySelectedAccount();
    });
    reloadList(0);
    // A binder's first account: "+" is where the user starts.
    if (editor_->rowCount() == 0)
        newButton_->setFocus(Qt::OtherFocusReason);
    resize(760, 460);
}

// A field that still has the focus ends its editing while the dialog goes: nothing of the sheet may answer
// then, half destroyed.
ZVNMyAccountsSheet::~ZVNMyAccountsSheet()
{
    for (ZVNTextField* textField : std::as_const(fields_)) {
        textField->removeEventFilter(this);
        textField->disconnect(this);
    }
}

void ZVNMyAccountsSheet::buildFields(QWidget* pane)
{
    auto* form = new QFormLayout(pane);
    form->setContentsMargins(0, 0, 0, 0);
    for (const MyAccountsSheetField& spec : myAccountsSheetFields) {
        const QString property = QString::fromLatin1(spec.property);
        auto* field = new ZVNTextField(pane);
        field->setObjectName(property);
        if (spec.length < 0)
            field->setFormatter(std::make_shared<IBANFormatter>());
        else if (spec.length > 0) {
            auto formatter = std::make_shared<TextLengthFormatter>();
            formatter->setTextLength(spec.length);
            field->setFormatter(formatter);
        }
        field->installEventFilter(this);
        fields_.insert(property, field);
        auto* label = new QLabel(localizedMiscString(QString::fromLatin1(spec.label)), pane);
        label->setObjectName(property + QStringLiteral("Label"));
        form->addRow(label, field);
    }
    connect(fields_.value(QStringLiteral("myAccountName")), &QLineEdit::editingFinished, this,
            &ZVNMyAccountsSheet::nameEditingFinished);
}

// --- The list -------------------------------------------------------------------------------------------------

void ZVNMyAccountsSheet::reloadList(int selectRow)
{
    loading_ = true;
    list_->clear();
    for (int row = 0; row < editor_->rowCount(); ++row)
        list_->addItem(editor_->titleOfRow(row));
    list_->setCurrentRow(qBound(-1, selectRow, editor_->rowCount() - 1));
    emptyHint_->setVisible(editor_->rowCount() == 0);
    loading_ = false;
    displaySelectedAccount();
}

void ZVNMyAccountsSheet::newAccount()
{
    saveSelectedAccount();
    reloadList(editor_->newAccount());
    if (ZVNTextField* name = field(QStringLiteral("myAccountName"))) {
        name->setFocus();
        name->selectAll();
    }
}

void ZVNMyAccountsSheet::deleteAccount()
{
    const int row = list_->currentRow();
    if (row < 0)
        return;
    shownName_.clear(); // the fields' account goes: nothing of it is saved
    editor_->deleteRow(row);
    reloadList(qMin(row, editor_->rowCount() - 1));
}

// --- The fields -----------------------------------------------------------------------------------------------

void ZVNMyAccountsSheet::displaySelectedAccount()
{
    const auto account = editor_->accountAtRow(list_->currentRow());
    shownName_ = account ? account->myAccountName() : QString();
    const QHash<QString, QString> values =
        account ? QHash<QString, QString>{{QStringLiteral("myAccountName"), account->myAccountName()},
                                          {QStringLiteral("myClearing"), account->myClearing()},
                                          {QStringLiteral("myBankNameShortUserDefined"),
                                           account->myBankNameShortUserDefined()},
                                          {QStringLiteral("myAccount"), account->myAccount()},
                                          {QStringLiteral("myIBAN"), formattedIBAN(account->storedMyIBAN())},
                                          {QStringLiteral("myTaxesDebitAccount"), account->myTaxesDebitAccount()},
                                          {QStringLiteral("myName"), account->myName()},
                                          {QStringLiteral("myAdress"), account->myAdress()},
                                          {QStringLiteral("myZip"), account->myZip()},
                                          {QStringLiteral("myCity"), account->myCity()},
                                          {QStringLiteral("myTelebankingContract"), account->myTelebankingContract()},
                                          {QStringLiteral("accMyAccountNumber"), account->accMyAccountNumber()}}
                : QHash<QString, QString>();
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        // What is typed stops at the field's length; a longer text kept from an earlier edition shows whole
        // rather than being cut (and the account renamed) by merely opening the sheet.
        const QString value = values.value(it.key());
        if (const qsizetype limit = TextLengthFormatter::limitOf(it.value()->formatter()); limit > 0)
            it.value()->setMaxLength(int(qMax(limit, value.size())));
        it.value()->setText(value);
        it.value()->setEnabled(account != nullptr);
    }
    // The charges account belongs to postal accounts only.
    const bool postal = account && account->isPostalAccount();
    fields_.value(QStringLiteral("myTaxesDebitAccount"))->setEnabled(postal);
    if (QLabel* contract = findChild<QLabel*>(QStringLiteral("myTelebankingContractLabel")))
        contract->setText(localizedMiscString(postal ? QStringLiteral("labelContractPost")
                                                     : QStringLiteral("labelContractBank")));
    deleteButton_->setEnabled(list_->currentRow() >= 0);
}

void ZVNMyAccountsSheet::saveSelectedAccount()
{
    const auto account = editor_->tempMyAccounts().value(shownName_);
    if (!account)
        return;
    const auto text = [this](const char* property) {
        return myAccountsSheetText(fields_.value(QString::fromLatin1(property)));
    };
    const QString clearing = text("myClearing");
    QString iban = text("myIBAN");
    if (ZVNTextField* ibanField = fields_.value(QStringLiteral("myIBAN"))) {
        const QVariant object = ibanField->objectValue();
        if (object.isValid())
            iban = object.toString();
    }
    // An empty clearing would be stored as clearing 0, which no bank has: it is taken from a Swiss IBAN
    // (in the IBAN field or typed as the number), else the stored one stays until the user types one.
    const QString number = text("myAccount");
    if (!clearing.isEmpty())
        account->setMyClearing(clearing);
    else if (isSwissIBAN(iban))
        account->setMyClearing(institutionIdOfIBAN(iban));
    else if (isSwissIBAN(number))
        account->setMyClearing(institutionIdOfIBAN(number));
    account->setMyBankNameShortUserDefined(text("myBankNameShortUserDefined"));
    account->setMyAccount(text("myAccount"));
    account->setMyIBAN(iban);
    account->setMyTaxesDebitAccount(text("myTaxesDebitAccount"));
    account->setMyName(text("myName"));
    account->setMyAdress(text("myAdress"));
    account->setMyZip(text("myZip"));
    account->setMyCity(text("myCity"));
    account->setMyTelebankingContract(text("myTelebankingContract"));
    account->setAccMyAccountNumber(text("accMyAccountNumber"));
    nameEditingFinished();
}

void ZVNMyAccountsSheet::nameEditingFinished()
{
    if (shownName_.isEmpty() || loading_)
        return;
    ZVNTextField* nameField = fields_.value(QStringLiteral("myAccountName"));
    const QString wanted = myAccountsSheetText(nameField);
    if (wanted == shownName_)
        return;
    bool duplicated = false;
    const QString given = editor_->renameAccount(shownName_, wanted, &duplicated);
    shownName_ = given;
    nameField->setText(given);
    const int row = editor_->rowOfAccountNamed(given);
    if (QListWidgetItem* item = list_->item(row))
        item->setText(given);
    if (duplicated) {
        QApplication::beep();
        showFault(localizedAlertString(QStringLiteral("11a")), localizedAlertString(QStringLiteral("11b")));
    }
}

bool ZVNMyAccountsSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        if (auto* textField = qobject_cast<ZVNTextField*>(watched))
            fieldLeft(textField);
    return QDialog::eventFilter(watched, event);
}

// What a user expects of the number fields as they are left: a Swiss IBAN typed as the account number
// fills the IBAN and the clearing; a postal account gets its IBAN; a refused number says why.
void ZVNMyAccountsSheet::fieldLeft(ZVNTextField* textField)
{
    if (shownName_.isEmpty())
        return;
    ZVNTextField* ibanField = fields_.value(QStringLiteral("myIBAN"));
    ZVNTextField* clearingField = fields_.value(QStringLiteral("myClearing"));
    const QString property = textField->objectName();
    const bool postal = myAccountsSheetText(clearingField) == QLatin1String("9000");
    if (property == QLatin1String("myIBAN")) {
        const QString iban = myAccountsSheetText(ibanField);
        if (iban.isEmpty())
            return;
        if (!isSwissIBAN(iban)) {
            showFault(localizedAlertString(QStringLiteral("85a")),
                      localizedAlertString(QStringLiteral("85c")).arg(shownName_));
            return;
        }
        ibanField->setText(formattedIBAN(iban));
        clearingField->setText(institutionIdOfIBAN(iban));
    } else if (property == QLatin1String("myAccount")) {
        ZVNTextField* accountField = fields_.value(QStringLiteral("myAccount"));
        const QString number = myAccountsSheetText(accountField);
        if (number.isEmpty())
            return;
        if (isSwissIBAN(number)) {
            accountField->setText(formattedIBAN(number));
            if (myAccountsSheetText(ibanField).isEmpty())
                ibanField->setText(formattedIBAN(number));
            if (!postal && myAccountsSheetText(clearingField).isEmpty())
                clearingField->setText(institutionIdOfIBAN(number));
        } else if (postal) {
            if (!isValidPostalAccountOrPostFinanceIBAN(number)) {
                showFault(localizedAlertString(QStringLiteral("myAccountsPostAccountA")),
                          localizedAlertString(QStringLiteral("myAccountsPostAccountB")).arg(number));
                return;
            }
            if (myAccountsSheetText(ibanField).isEmpty())
                ibanField->setText(formattedIBAN(ibanForPostalAccount(number)));
        }
    } else if (property == QLatin1String("myClearing")) {
        fields_.value(QStringLiteral("myTaxesDebitAccount"))->setEnabled(postal);
        if (QLabel* contract = findChild<QLabel*>(QStringLiteral("myTelebankingContractLabel")))
            contract->setText(localizedMiscString(postal ? QStringLiteral("labelContractPost")
                                                         : QStringLiteral("labelContractBank")));
    }
}

void ZVNMyAccountsSheet::showFault(const QString& message, const QString& informative)
{
    faultLabel_->setText(informative.isEmpty() ? message : message + QLatin1Char('\n') + informative);
}

QString ZVNMyAccountsSheet::shownFault() const
{
    return faultLabel_->text();
}

// --- OK --------------------------------------------------------------------------------------------------------

void ZVNMyAccountsSheet::accept()
{
    saveSelectedAccount();
    faultLabel_->clear();
    const ZVNManageMyAccounts::Fault fault = editor_->check();
    if (fault.isFault()) {
        QApplication::beep();
        reloadList(editor_->rowOfAccountNamed(fault.accountName));
        showFault(fault.message, fault.informative);
        static const QMap<ZVNManageMyAccounts::Field, QString> properties = {
            {ZVNManageMyAccounts::Field::Name, QStringLiteral("myAccountName")},
            {ZVNManageMyAccounts::Field::Clearing, QStringLiteral("myClearing")},
            {ZVNManageMyAccounts::Field::BankShort, QStringLiteral("myBankNameShortUserDefined")},
            {ZVNManageMyAccounts::Field::Account, QStringLiteral("myAccount")},
            {ZVNManageMyAccounts::Field::IBAN, QStringLiteral("myIBAN")},
            {ZVNManageMyAccounts::Field::TaxesDebitAccount, QStringLiteral("myTaxesDebitAccount")},
            {ZVNManageMyAccounts::Field::HolderName, QStringLiteral("myName")},
            {ZVNManageMyAccounts::Field::Adress, QStringLiteral("myAdress")},
            {ZVNManageMyAccounts::Field::Zip, QStringLiteral("myZip")},
            {ZVNManageMyAccounts::Field::City, QStringLiteral("myCity")},
            {ZVNManageMyAccounts::Field::Contract, QStringLiteral("myTelebankingContract")},
            {ZVNManageMyAccounts::Field::AccountingNumber, QStringLiteral("accMyAccountNumber")}};
        if (ZVNTextField* faulty = fields_.value(properties.value(fault.field))) {
            faulty->setFocus();
            faulty->selectAll();
        }
        return;
    }
    editor_->applyTo(document_.zvnData(), document_.currentPaymentsArray());
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNTableViewShouldReloadDataNotification"));
    // Own accounts are not undoable: the binder is written at once, so what the user confirmed is kept.
    document_.saveWithWaitPanel();
    QDialog::accept();
}
