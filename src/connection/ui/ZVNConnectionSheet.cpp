/*
 * Builds the dialog a bank connection runs in, a stack of panes of which one is shown at a time,
 * and serves as the manager's view of it. The panes are all created at the start and their buttons
 * call the manager; in the other direction, controls are read and changed by object name, whether
 * or not their pane is on show. Two tables keyed by pane name hold each pane's cancel and default
 * button, and Return, Escape and the close box act through them. Alerts, questions and choices
 * open over the sheet without blocking the caller and report back through callbacks.
 */
#include "connection/ui/ZVNConnectionSheet.h"

#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNUploadSettings.h"
#include "connection/ui/ZVNQRCodeView.h"
#include "connection/ui/ZVNSecureTextField.h"
#include "foundation/Localization.h"

#include <QApplication>
#include <algorithm>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTextDocument>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A bank's text is shown as it stands: never read as markup, never a link that opens anything.
void connectionSheetPlainInformativeText(QMessageBox* box, const QString& text)
{
    box->setInformativeText(text);
    // The label is looked up by the name Qt gives it internally, and only after the text is set,
    // because QMessageBox creates the label at that moment.
    if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    } else {
        // Without the label the format cannot be set, so the text is escaped instead: a "<b>" in
        // it becomes "&lt;b&gt;" and is still displayed literally.
        box->setInformativeText(Qt::convertFromPlainText(text));
    }
}

namespace Panes = ZVNConnectionPanes;

QString sheetText(const char* key)
{
    return localizedMiscString(QLatin1String(key));
}

// The object name is the outlet by which control() finds the widget. findChild returns a single
// match, so a name that is asked for through control() may occur only once in the sheet.
template <class W>
W* named(W* widget, const QString& outlet)
{
    widget->setObjectName(outlet);
    return widget;
}

QProgressBar* sheetProgress(const QString& outlet)
{
    auto* bar = named(new QProgressBar, outlet);
    // A range of 0 to 1 keeps the bar still. animateProgress changes the range and the visibility
    // together, so the bar stays hidden until something runs.
    bar->setRange(0, 1);
    bar->setTextVisible(false);
    bar->setMaximumWidth(120);
    bar->setVisible(false);
    return bar;
}

// A bank's picture is either a square icon or its name drawn 210 × 33: the place is as high as the icon and as
// wide as a name, and the picture is fitted into it keeping its proportions (stretched into a square, a name
// could not be read).
constexpr int sheetLogoHeight = 48;
constexpr int sheetLogoMaximumWidth = 210;

QLabel* sheetLogo(const QString& outlet)
{
    auto* logo = named(new QLabel, outlet);
    logo->setFixedHeight(sheetLogoHeight);
    logo->setMinimumWidth(sheetLogoHeight);
    logo->setMaximumWidth(sheetLogoMaximumWidth);
    logo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return logo;
}

QTextEdit* sheetMessageView(const QString& outlet)
{
    auto* view = named(new QTextEdit, outlet);
    view->setReadOnly(true);
    // This has to follow setReadOnly, which sets interaction flags of its own that still allow
    // selecting text with the mouse. Together with the focus policy it keeps the keyboard with the
    // pane's fields and buttons.
    view->setTextInteractionFlags(Qt::NoTextInteraction);
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

} // namespace

ZVNConnectionSheet::ZVNConnectionSheet(ZVNConnectorDelegatesManager& manager, QWidget* ordersList,
                                       QWidget* parent)
    : QDialog(parent), manager_(manager)
{
    // Window modality blocks the parent window only; other windows of the application stay usable.
    setWindowModality(Qt::WindowModal);
    setWindowTitle(sheetText("connectionSheetTitle"));
    auto* layout = new QVBoxLayout(this);
    tabView_ = named(new QStackedWidget, QStringLiteral("tabView"));
    layout->addWidget(tabView_);
    buildPages(ordersList);
    resize(560, 395);
    // Registering comes last: from here on the manager may address a control by name, so the pages
    // have to exist.
    manager_.setView(this);
}

// The view is withdrawn only if the manager still points to this sheet; another sheet may have
// registered since and must keep its place. The manager has to be alive here. The child widgets
// are destroyed after this body, when the view is already withdrawn.
ZVNConnectionSheet::~ZVNConnectionSheet()
{
    if (manager_.view() == this)
        manager_.setView(nullptr);
}

// The name serves twice, as the key showPane looks up and as the object name currentPaneIdentifier
// returns. Both must be the same string, since the button tables are keyed by it too.
QWidget* ZVNConnectionSheet::addPage(const QString& pane)
{
    auto* page = named(new QWidget, pane);
    tabView_->addWidget(page);
    pages_.insert(pane, page);
    return page;
}

// Creates the panes up front, so that a control can be filled before its pane is shown. The click
// handlers hold a plain pointer to the manager, with the sheet as the connection's context: they
// end with the sheet, and the manager has to outlive the clicks.
void ZVNConnectionSheet::buildPages(QWidget* ordersList)
{
    ZVNConnectorDelegatesManager* m = &manager_;
    // A page: logo and title, the body, then progress, cancel and the default button.
    auto makePage = [this](const QString& pane, const QString& logoOutlet, const QString& title,
                           QWidget* body, QPushButton* cancel, QPushButton* ok, QProgressBar* progress,
                           QList<QWidget*> extraButtons = {}) {
        QWidget* page = addPage(pane);
        auto* layout = new QVBoxLayout(page);
        auto* head = new QHBoxLayout;
        if (!logoOutlet.isEmpty())
            head->addWidget(sheetLogo(logoOutlet));
        auto* heading = new QLabel(title);
        QFont font = heading->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.15);
        heading->setFont(font);
        heading->setWordWrap(true);
        head->addWidget(heading, 1);
        layout->addLayout(head);
        if (body)
            layout->addWidget(body, 1);
        auto* buttons = new QHBoxLayout;
        if (progress)
            buttons->addWidget(progress);
        for (QWidget* extra : extraButtons)
            buttons->addWidget(extra);
        buttons->addStretch(1);
        // Entering the button here is what makes Escape and the close box work on this pane, as
        // reject() finds it by the pane's name.
        if (cancel) {
            buttons->addWidget(cancel);
            cancelButtons_.insert(pane, cancel);
        }
        // A pane may come without a default button, as the mobile ID and app panes do, which have
        // no code to send; Return then presses nothing there.
        if (ok) {
            buttons->addWidget(ok);
            defaultButtons_.insert(pane, ok);
        }
        layout->addLayout(buttons);
        return page;
    };
    auto button = [](const QString& outlet, const QString& title) {
        auto* b = named(new QPushButton(title), outlet);
        // Push buttons in a dialog are auto-default in Qt and would compete for Return as the
        // focus moves. With that off, showPane alone decides which button is the default.
        b->setAutoDefault(false);
        return b;
    };
    auto form = [](std::initializer_list<std::pair<QWidget*, QWidget*>> rows) {
        auto* body = new QWidget;
        auto* layout = new QFormLayout(body);
        // A pair without a first widget becomes a row across both columns, as the check boxes of
        // the login pane need.
        for (const auto& row : rows)
            if (row.first)
                layout->addRow(row.first, row.second);
            else
                layout->addRow(row.second);
        return body;
    };
    auto label = [](const QString& outlet, const QString& text = QString()) {
        auto* l = named(new QLabel(text), outlet);
        l->setWordWrap(true);
        return l;
    };
    auto field = [](const QString& outlet) { return named(new QLineEdit, outlet); };
    auto secureField = [](const QString& outlet) { return named(new ZVNSecureTextField, outlet); };
    const QString ok = sheetText("connectionOK");
    const QString cancel = sheetText("cancel");

    // --- Orders summary
    {
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        // The list is optional. When given, the layout makes it a child of this pane, so it is
        // destroyed along with the sheet.
        if (ordersList)
            layout->addWidget(ordersList, 1);
        auto* missing = label(QStringLiteral("connectorMissingLabel"));
        missing->setVisible(false);
        layout->addWidget(missing);
        auto* sub = named(new QStackedWidget, QStringLiteral("subTabView"));
        // The two lists belong together by index: "0_misc_iso_advice" at index 2 gets the
        // ManualAdvice controls. The group is the suffix ZVNUploadSettings appends to its outlet
        // names, so a changed group name has to change there as well.
        const QStringList items = {QStringLiteral("0_misc"), QStringLiteral("0_misc_iso"),
                                   QStringLiteral("0_misc_iso_advice"), QStringLiteral("0_connection_iso_advice")};
        const QStringList groups = {QStringLiteral("Manual"), QStringLiteral("Automatic"),
                                    QStringLiteral("ManualAdvice"), QStringLiteral("AutomaticAdvice")};
        for (int i = 0; i < items.size(); ++i) {
            auto* item = named(new QWidget, items.at(i));
            auto* itemLayout = new QVBoxLayout(item);
            const QString group = groups.at(i);
            auto* row = new QHBoxLayout;
            auto* express = named(new QCheckBox(sheetText("expressHandling")), QStringLiteral("expressCheckBox") + group);
            // clicked is emitted for the user's clicks but not by setChecked. When
            // ZVNUploadSettings writes the buttons back through setControlChecked, the handlers
            // therefore do not start again; with toggled they would call each other. The same
            // holds for the radio buttons below.
            connect(express, &QCheckBox::clicked, this,
                    [m](bool checked) { m->uploadSettings().changeWantsExpressHandling(checked); });
            row->addWidget(express);
            // The exclusive group makes checking one button release the other, which
            // selectWantsBatchBookingRadioButton relies on when it turns the booking off.
            auto* batchGroup = new QButtonGroup(item);
            for (const bool yes : {true, false}) {
                // For yes and the group Manual this gives batchBookingRadioButtonTrueManual.
                // storeWantsBatchBooking tells yes from no by the beginning of this name.
                const QString outlet = QStringLiteral("batchBookingRadioButton") +
                                       (yes ? QStringLiteral("True") : QStringLiteral("False")) + group;
                auto* radio = named(new QRadioButton(yes ? sheetText("batchBookingYes") : sheetText("batchBookingNo")),
                                    outlet);
                batchGroup->addButton(radio);
                connect(radio, &QRadioButton::clicked, this,
                        [m, outlet] { m->uploadSettings().storeWantsBatchBooking(outlet); });
                row->addWidget(radio);
            }
            row->addStretch(1);
            itemLayout->addLayout(row);
            if (group.endsWith(QLatin1String("Advice"))) {
                auto* advice = named(new QStackedWidget, group == QLatin1String("ManualAdvice")
                                                             ? QStringLiteral("adviceTypesManualTabView")
                                                             : QStringLiteral("adviceTypesAutomaticTabView"));
                // Items and codes repeat the table in ZVNUploadSettings.cpp and have to change
                // with it: pain001AdviceTypeFromInterface returns 0 as soon as one of its buttons
                // is absent here.
                const QList<QPair<QString, QStringList>> adviceItems = {
                    {QStringLiteral("batch_yes"), {QStringLiteral("NOA"), QStringLiteral("CND"), QStringLiteral("CWD")}},
                    {QStringLiteral("batch_no"), {QStringLiteral("NOA"), QStringLiteral("SIA")}},
                    {QStringLiteral("salary"), {QStringLiteral("NOA"), QStringLiteral("CND")}},
                };
                for (const auto& adviceItem : adviceItems) {
                    auto* itemPage = named(new QWidget, adviceItem.first);
                    auto* itemRow = new QHBoxLayout(itemPage);
                    itemRow->addWidget(new QLabel(sheetText("debitAdvice")));
                    // Each tab has its own exclusive group, so a hidden tab keeps a choice of its
                    // own. The settings read the tab of the previous booking right after a switch.
                    auto* adviceGroup = new QButtonGroup(itemPage);
                    for (const QString& code : adviceItem.second) {
                        // The name comes from the same function the settings use for their lookup,
                        // and adviceTypeForButton later takes the type out of it again when the
                        // button is clicked.
                        const QString outlet = ZVNUploadSettings::adviceButton(code, group, adviceItem.first);
                        const QString titleKey = QStringLiteral("advice") + code;
                        auto* radio = named(new QRadioButton(localizedMiscString(titleKey)), outlet);
                        adviceGroup->addButton(radio);
                        connect(radio, &QRadioButton::clicked, this,
                                [m, outlet] { m->uploadSettings().storePain001AdviceType(outlet); });
                        itemRow->addWidget(radio);
                    }
                    itemRow->addStretch(1);
                    advice->addWidget(itemPage);
                }
                itemLayout->addWidget(advice);
            }
            if (group == QLatin1String("AutomaticAdvice")) {
                auto* explanation = new QHBoxLayout;
                explanation->addWidget(sheetLogo(QStringLiteral("bankLogoAutomaticAdvice")));
                auto* texts = new QVBoxLayout;
                texts->addWidget(label(QStringLiteral("authentificationMethodAutomaticAdviceA")));
                texts->addWidget(label(QStringLiteral("authentificationMethodAutomaticAdviceB")));
                explanation->addLayout(texts, 1);
                itemLayout->addLayout(explanation);
            }
            itemLayout->addStretch(1);
            sub->addWidget(item);
        }
        layout->addWidget(sub);
        auto* balances = button(QStringLiteral("paneOrdersDownloadAccountBalancesButton"), sheetText("balancesThenSend"));
        auto* send = button(QStringLiteral("paneOrdersOKButton"), sheetText("sendToBank"));
        auto* close = button(QStringLiteral("paneOrdersCancelButton"), sheetText("close"));
        connect(balances, &QPushButton::clicked, this, [m] { m->okPaneOrdersDownloadAccountBalances(); });
        connect(send, &QPushButton::clicked, this, [m] { m->okPaneOrders(); });
        // Here the button ends the sheet itself with code 0, while the cancel buttons of the other
        // panes hand the decision to the manager.
        connect(close, &QPushButton::clicked, this, [this] { endSheet(0); });
        makePage(Panes::ordersSummary, QString(), sheetText("ordersSummaryTitle"), body, close, send, nullptr, {balances});
    }

    // --- Login
    {
        auto* mobile = named(new QWidget, QStringLiteral("mobileIdChoiceRadio"));
        auto* mobileRow = new QHBoxLayout(mobile);
        auto* mobileGroup = new QButtonGroup(mobile);
        const char* mobileKeys[] = {"labelCalculatorRadioButton", "labelMobileIDRadioButton", "labelApplicationRadioButton"};
        // The tag is both the button's id in the group and the end of its name. The id goes to the
        // manager on a click; the name lets setControlText check a button by its number.
        for (int tag = 1; tag <= 3; ++tag) {
            auto* radio = named(new QRadioButton(sheetText(mobileKeys[tag - 1])),
                                QStringLiteral("mobileIdChoiceRadio%1").arg(tag));
            mobileGroup->addButton(radio, tag);
            mobileRow->addWidget(radio);
        }
        // idClicked, like clicked, stays silent when a button is checked by the program, so
        // showing a stored choice does not store it again.
        connect(mobileGroup, &QButtonGroup::idClicked, this, [m](int tag) { m->storeWantsMobileIDConnection(tag); });
        mobile->setVisible(false);
        auto* dongle = named(new QCheckBox, QStringLiteral("connectWithDongleCheckBox"));
        dongle->setVisible(false);
        connect(dongle, &QCheckBox::clicked, this, [m](bool on) { m->storeWantsDongleConnection(on); });
        auto* remember = named(new QCheckBox(sheetText("rememberPassword")), QStringLiteral("shouldRememberPasswordCheckBox"));
        auto* login = field(QStringLiteral("loginField"));
        auto* password = secureField(QStringLiteral("passwordField"));
        auto* body = form({{label(QStringLiteral("loginLabel"), sheetText("loginLabel")), login},
                           {label(QStringLiteral("passwordLabel"), sheetText("passwordLabel")), password},
                           {nullptr, remember},
                           {nullptr, dongle},
                           {nullptr, mobile}});
        auto* change = button(QStringLiteral("paneLoginAndPasswordChangePasswordButton"), sheetText("changePassword"));
        change->setVisible(false);
        auto* cancelButton = button(QStringLiteral("paneLoginAndPasswordCancelButton"), cancel);
        auto* okButton = button(QStringLiteral("paneLoginAndPasswordOKButton"), sheetText("connectButton"));
        connect(okButton, &QPushButton::clicked, this, [m] { m->okPaneLoginAndPassword(); });
        connect(cancelButton, &QPushButton::clicked, this, [m] { m->cancelPaneLoginAndPassword(); });
        connect(change, &QPushButton::clicked, this, [m] { m->changePassword(); });
        // The password field empties itself when it goes, possibly after the manager.
        const QPointer<ZVNConnectorDelegatesManager> typing(m);
        // textChanged also fires when setControlText changes the field, so the manager hears of
        // texts filled in by the program as well as of typing.
        connect(login, &QLineEdit::textChanged, this, [typing] {
            if (typing)
                typing->controlTextDidChange(QStringLiteral("loginField"));
        });
        connect(password, &ZVNSecureTextField::textChanged, this, [typing] {
            if (typing)
                typing->controlTextDidChange(QStringLiteral("passwordField"));
        });
        makePage(Panes::loginPassword, QStringLiteral("bankLogoViewLoginAndPassword"), sheetText("loginTitle"), body,
                 cancelButton, okButton, sheetProgress(QStringLiteral("paneLoginAndPasswordProgress")), {change});
    }
    {
        auto* body = form({{new QLabel(sheetText("user2Label")), field(QStringLiteral("user2Field"))}});
        auto* cancelButton = button(QStringLiteral("paneLoginAndPassword2CancelButton"), cancel);
        auto* okButton = button(QStringLiteral("paneLoginAndPassword2OKButton"), ok);
        connect(okButton, &QPushButton::clicked, this, [m] { m->okPaneLoginAndPassword2(); });
        // The second login pane and the device choice share this cancel handler.
        connect(cancelButton, &QPushButton::clicked, this, [m] { m->cancelPaneSecureChallenge(); });
        makePage(Panes::loginPassword2, QStringLiteral("bankLogoViewLoginAndPassword2"), sheetText("loginTitle"), body,
                 cancelButton, okButton, nullptr);
    }
    {
        auto* body = form({{new QLabel(sheetText("newPasswordLabel")), secureField(QStringLiteral("changedPasswordField"))},
                           {new QLabel(sheetText("newPasswordAgainLabel")), secureField(QStringLiteral("changedPasswordField2"))}});
        auto* cancelButton = button(QStringLiteral("paneNewPasswordCancelButton"), cancel);
        auto* okButton = button(QStringLiteral("paneNewPasswordOKButton"), ok);
        connect(okButton, &QPushButton::clicked, this, [m] { m->okPaneNewPassword(); });
        connect(cancelButton, &QPushButton::clicked, this, [m] { m->cancelPaneNewPassword(); });
        makePage(Panes::newPassword, QStringLiteral("bankLogoViewNewPassword"), sheetText("newPasswordTitle"), body,
                 cancelButton, okButton, sheetProgress(QStringLiteral("paneNewPasswordProgress")));
    }
    {
        auto* cancelButton = button(QStringLiteral("paneInfosCancelButton"), cancel);
        auto* okButton = button(QStringLiteral("paneInfosOKButton"), ok);
        connect(okButton, &QPushButton::clicked, this, [m] { m->okPaneInfos(); });
        connect(cancelButton, &QPushButton::clicked, this, [m] { m->cancelPaneInfos(); });
        makePage(Panes::info, QStringLiteral("bankLogoViewInfos"), sheetText("bankInfoTitle"),
                 sheetMessageView(QStringLiteral("infoMessageView")), cancelButton, okButton, nullptr);
    }
    // --- Second factor
    struct CodePane
    {
        const QString* pane;
        const char* logo;
        const char* title;
        const char* field;
        const char* ok;
        const char* progress;
        const char* message;
    };
    // Four panes with the same build, a code field with OK, cancel and progress, differ only in
    // their names and title. A null message leaves out the text above the code; the SMS and QR
    // code panes have none. The strings, apart from the title key, are outlet names by which the
    // controls are found later.
    const CodePane codePanes[] = {
        {&Panes::secureChallenge, "bankLogoViewSecureChallenge", "challengeTitle", "secureWithChallengeField",
         "paneSecureWithChallengeOKButton", "paneSecureWithChallengeProgress", "secureChallengeMessageField"},
        {&Panes::secureSms, "bankLogoViewSecureChallengeSMS", "smsTitle", "secureSMSField", "paneSecureSmsOKButton",
         "paneSecureSmsProgress", nullptr},
        {&Panes::secureIdentyCode, "bankLogoViewSecureChallengeIdentyCode", "identyCodeTitle", "secureIdentyKeyField",
         "paneSecureIdentyKeyOKButton", "paneSecureIdentyKeyProgress", "paneSecureIdentyKeyLabel"},
        {&Panes::secureQrCode, "bankLogoViewSecureChallengeQRCode", "qrCodeTitle", "secureQRCodeField",
         "paneSecureQRCodeOKButton", "paneSecureQRCodeProgress", nullptr},
    };
    for (const CodePane& code : codePanes) {
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        if (code.message) {
            // The bank's challenge text is shown as it stands, never read as markup.
            auto* message = label(QLatin1String(code.message));
            message->setTextFormat(Qt::PlainText);
            layout->addWidget(message);
        }
        if (*code.pane == Panes::secureQrCode)
            layout->addWidget(named(new ZVNQRCodeView, QStringLiteral("qrCodeView")), 1);
        auto* codeRow = new QFormLayout;
        codeRow->addRow(new QLabel(sheetText("codeLabel")), field(QLatin1String(code.field)));
        layout->addLayout(codeRow);
        layout->addStretch(1);
        // The handlers below run long after this loop and its table are gone, so they capture a
        // copy of the name, not the pointer in the table.
        const QString pane = *code.pane;
        QList<QWidget*> extra;
        if (pane == Panes::secureSms) {
            auto* resend = button(QStringLiteral("paneSecureSMSResendButton"), sheetText("resendSMS"));
            connect(resend, &QPushButton::clicked, this, [m] { m->requestNewSMS(); });
            extra.append(resend);
        }
        auto* cancelButton = button(pane + QStringLiteral("-cancel"), cancel);
        auto* okButton = button(QLatin1String(code.ok), ok);
        // One handler serves the four panes and picks the manager's method by name. The challenge
        // pane is the remaining case, so a pane added to the table needs its own branch here
        // unless it is confirmed like a challenge.
        connect(okButton, &QPushButton::clicked, this, [m, pane] {
            if (pane == Panes::secureSms)
                m->okPaneSecureSMS();
            else if (pane == Panes::secureQrCode)
                m->okPaneSecureQRCode();
            else if (pane == Panes::secureIdentyCode)
                m->okPaneSecureIdentyKey();
            else
                m->okPaneSecureChallenge();
        });
        // The QR code pane has a cancel method of its own; the other three share cancelPaneSecure.
        connect(cancelButton, &QPushButton::clicked, this, [m, pane] {
            if (pane == Panes::secureQrCode)
                m->cancelPaneSecureQRCode();
            else
                m->cancelPaneSecure();
        });
        makePage(pane, QLatin1String(code.logo), sheetText(code.title), body, cancelButton, okButton,
                 sheetProgress(QLatin1String(code.progress)), extra);
    }
    {
        auto* cancelButton = button(QStringLiteral("paneSecureMobileIdCancelButton"), cancel);
        connect(cancelButton, &QPushButton::clicked, this, [m] { m->cancelPaneSecureMobileId(); });
        makePage(Panes::secureMobileId, QStringLiteral("bankLogoViewSecureChallengeSMSAndMessage"), sheetText("mobileIdTitle"),
                 label(QStringLiteral("secureMobileIdDisplay")), cancelButton, nullptr,
                 sheetProgress(QStringLiteral("paneSecureMobileIdProgress")));
        auto* appCancel = button(QStringLiteral("paneSecureAuthentificationAppCancelButton"), cancel);
        connect(appCancel, &QPushButton::clicked, this, [m] { m->cancelPaneSecureAuthentificationApp(); });
        makePage(Panes::secureApp, QString(), sheetText("appTitle"),
                 label(QStringLiteral("paneSecureAuthentificationAppMessageField"), sheetText("accessApplicationWaitMessage")),
                 appCancel, nullptr, sheetProgress(QStringLiteral("paneSecureAuthentificationAppProgress")));
    }
    {
        // One column: the devices, each group under its title row.
        auto* table = named(new QTableWidget(0, 1), QStringLiteral("paneSecureTokenChoiceTableView"));
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->setSelectionMode(QAbstractItemView::SingleSelection);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->horizontalHeader()->setStretchLastSection(true);
        table->horizontalHeader()->setVisible(false);
        table->verticalHeader()->setVisible(false);
        auto* okButton = button(QStringLiteral("paneSecureTokenChoiceOKButton"), ok);
        auto* cancelButton = button(QStringLiteral("paneSecureTokenChoiceCancelButton"), cancel);
        // Each change of the selection switches OK on or off. A group's title row cannot be
        // selected, so it never enables the button.
        connect(table, &QTableWidget::itemSelectionChanged, this,
                [this, table] { setControlEnabled(QStringLiteral("paneSecureTokenChoiceOKButton"), !table->selectedItems().isEmpty()); });
        connect(okButton, &QPushButton::clicked, this, [m] { m->okPaneTokenChoice(); });
        connect(cancelButton, &QPushButton::clicked, this, [m] { m->cancelPaneSecureChallenge(); });
        makePage(Panes::secureChoice, QStringLiteral("bankLogoViewSecureChoice"), sheetText("deviceChoiceTitle"), table,
                 cancelButton, okButton, nullptr);
    }
    // --- Payment confirmations
    {
        auto* body = form({{new QLabel(sheetText("codeLabel")), field(QStringLiteral("confirmPaymentsWithSMSField"))}});
        auto* resend = button(QStringLiteral("paneconfirmPaymentsSMSResendButton"), sheetText("resendSMS"));
        auto* cancelButton = button(QStringLiteral("paneConfirmPaymentsWithMtanCancelButton"), cancel);
        auto* okButton = button(QStringLiteral("paneConfirmPaymentsWithMtanOKButton"), ok);
        connect(resend, &QPushButton::clicked, this, [m] { m->requestNewSMSConfirmUpload(); });
        connect(okButton, &QPushButton::clicked, this, [m] { m->okConfirmPaymentsWithSMS(); });
        // The three confirmation panes share this cancel, while each has its own method for OK.
        connect(cancelButton, &QPushButton::clicked, this, [m] { m->cancelConfirmPayments(); });
        makePage(Panes::confirmSms, QString(), sheetText("confirmPaymentsTitle"), body, cancelButton, okButton,
                 sheetProgress(QStringLiteral("mTanPaymentsConfirmationProgress")), {resend});
    }
    {
        // The key shows the payments and takes the user's confirmation itself: no code to type here.
        auto* body = label(QStringLiteral("confirmPaymentsWithIdentykeyMessage"), sheetText("confirmPaymentsIdentykeyMessage"));
        body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* cancelButton = button(QStringLiteral("paneConfirmPaymentsWithZTanCancelButton"), cancel);
        auto* okButton = button(QStringLiteral("paneConfirmPaymentsWithZTanOKButton"), sheetText("continue"));
        connect(okButton, &QPushButton::clicked, this, [m] { m->continueAfterDongleConfirmation(); });
        connect(cancelButton, &QPushButton::clicked, this, [m] { m->cancelConfirmPayments(); });
        makePage(Panes::confirmIdentyKey, QStringLiteral("bankLogoViewConfirmIdentyKey"), sheetText("confirmPaymentsTitle"),
                 body, cancelButton, okButton, sheetProgress(QStringLiteral("zTanPaymentsConfirmationProgress")));
    }
    {
        auto* body = new QWidget;
        auto* layout = new QVBoxLayout(body);
        layout->addWidget(named(new ZVNQRCodeView, QStringLiteral("confirmPaymentsWithPhototanImageView")), 1);
        auto* row = new QFormLayout;
        row->addRow(new QLabel(sheetText("codeLabel")), field(QStringLiteral("confirmPaymentsWithPhototanField")));
        layout->addLayout(row);
        auto* cancelButton = button(QStringLiteral("paneConfirmPaymentsWithPhototanCancelButton"), cancel);
        auto* okButton = button(QStringLiteral("paneConfirmPaymentsWithPhototanOKButton"), ok);
        connect(okButton, &QPushButton::clicked, this, [m] { m->okConfirmPaymentsWithPhototan(); });
        connect(cancelButton, &QPushButton::clicked, this, [m] { m->cancelConfirmPayments(); });
        makePage(Panes::confirmPhototan, QString(), sheetText("confirmPaymentsTitle"), body, cancelButton, okButton,
                 sheetProgress(QStringLiteral("photoTanPaymentsConfirmationProgress")));
    }
    // --- Downloads, accounts state, upload
    {
        auto* body = new QWidget;
        auto* layout = new QHBoxLayout(body);
        layout->addWidget(sheetLogo(QStringLiteral("statusViewResultGetBalances")), 0, Qt::AlignTop);
        layout->addWidget(sheetMessageView(QStringLiteral("paneBalanceResultMessageView")), 1);
        auto* cancelButton = button(QStringLiteral("paneBalanceResultCancelButton"), cancel);
        auto* okButton = button(QStringLiteral("paneBalanceResultOKButton"), ok);
        connect(okButton, &QPushButton::clicked, this, [m] { m->okPaneBalanceResult(); });
        connect(cancelButton, &QPushButton::clicked, this, [m] { m->cancelPaneBalanceResult(); });
        makePage(Panes::downloadResult, QStringLiteral("bankLogoViewResult"), sheetText("downloadResultTitle"), body,
                 cancelButton, okButton, sheetProgress(QStringLiteral("paneBalanceResultProgress")));
    }
    {
        auto* table = named(new QTableWidget(0, 3), QStringLiteral("accountsStateTableView"));
        table->setHorizontalHeaderLabels({sheetText("accountsStateAccount"), sheetText("accountsStateAmount"),
                                          sheetText("accountsStateBalance")});
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        table->verticalHeader()->setVisible(false);
        auto* cancelButton = button(QStringLiteral("accountsStateCancelButton"), cancel);
        auto* okButton = button(QStringLiteral("accountsStateContinueButton"), sheetText("continue"));
        // Continue and cancel lead to the same manager methods as on the download result pane, so
        // those two methods serve both panes.
        connect(okButton, &QPushButton::clicked, this, [m] { m->okPaneBalanceResult(); });
        connect(cancelButton, &QPushButton::clicked, this, [m] { m->cancelPaneBalanceResult(); });
        makePage(Panes::accountsBeforeUpload, QStringLiteral("bankLogoViewAccountBalance"), sheetText("accountsStateTitle"),
                 table, cancelButton, okButton, sheetProgress(QStringLiteral("accountsStateProgress")));
    }
    {
        auto* body = new QWidget;
        auto* layout = new QHBoxLayout(body);
        layout->addWidget(sheetLogo(QStringLiteral("statusViewResultUploadDTA")), 0, Qt::AlignTop);
        layout->addWidget(sheetMessageView(QStringLiteral("paneDtaExportResultMessageView")), 1);
        auto* okButton = button(QStringLiteral("paneDtaExportResultOKButton"), ok);
        connect(okButton, &QPushButton::clicked, this, [m] { m->okFileUploadResult(); });
        // The null pointer stands for a pane without cancel. reject() finds no button for it, so
        // neither Escape nor the close box has an effect here, and OK is the way on.
        makePage(Panes::uploadResult, QString(), sheetText("uploadResultTitle"), body, nullptr, okButton,
                 sheetProgress(QStringLiteral("paneDtaExportResultProgress")));
    }
}

QString ZVNConnectionSheet::currentPaneIdentifier() const
{
    QWidget* current = tabView_->currentWidget();
    return current ? current->objectName() : QString();
}

// Searches the whole tree of children at each call, which includes panes not on show and dialogs
// opened as children, such as the dongle sheet. An unknown name gives a null pointer, which the
// callers take as nothing to do. An empty name is refused first, because findChild without a name
// matches any widget.
QWidget* ZVNConnectionSheet::control(const QString& outlet) const
{
    if (outlet.isEmpty())
        return nullptr;
    return findChild<QWidget*>(outlet);
}

void ZVNConnectionSheet::showPane(const QString& pane)
{
    if (QWidget* target = pages_.value(pane))
        tabView_->setCurrentWidget(target);
    // The mark is taken from the buttons of all panes before one gets it, so that a button on a
    // hidden pane does not remain a default beside the new one.
    for (QPushButton* b : std::as_const(defaultButtons_))
        b->setDefault(false);
    if (QPushButton* def = defaultButtons_.value(pane))
        def->setDefault(true);
}

void ZVNConnectionSheet::showTabItem(const QString& tabView, const QString& item)
{
    auto* stack = findChild<QStackedWidget*>(tabView);
    if (!stack)
        return;
    // The search stays with the stack's own pages, because the names are not unique in the sheet:
    // both advice stacks have a "batch_yes", a "batch_no" and a "salary".
    if (auto* target = stack->findChild<QWidget*>(item, Qt::FindDirectChildrenOnly))
        stack->setCurrentWidget(target);
}

// Only the height changes, and a fraction is cut off: 395.8 becomes 395.
void ZVNConnectionSheet::resizeSheetToHeight(double height)
{
    resize(width(), int(height));
}

// The part of the window's height that belongs to its frame: a frame of 423 around a content of
// 395 gives 28. A visible sheet reports 0, and so does a frame that measures smaller than its
// content.
double ZVNConnectionSheet::frameExtraHeight() const
{
    return isVisible() ? 0 : std::max(0, frameGeometry().height() - geometry().height());
}

bool ZVNConnectionSheet::hasControl(const QString& outlet) const
{
    return control(outlet) != nullptr;
}

void ZVNConnectionSheet::setControlEnabled(const QString& outlet, bool enabled)
{
    // The secure field is asked first, because it switches its inner fields through a method of
    // its own; other widgets take the plain setEnabled.
    if (auto* secure = qobject_cast<ZVNSecureTextField*>(control(outlet)))
        secure->setFieldsEnabled(enabled);
    else if (QWidget* w = control(outlet))
        w->setEnabled(enabled);
}

// A control that does not exist counts as disabled.
bool ZVNConnectionSheet::isControlEnabled(const QString& outlet) const
{
    QWidget* w = control(outlet);
    return w && w->isEnabled();
}

void ZVNConnectionSheet::setControlVisible(const QString& outlet, bool visible)
{
    if (QWidget* w = control(outlet))
        w->setVisible(visible);
}

bool ZVNConnectionSheet::isControlVisible(const QString& outlet) const
{
    QWidget* w = control(outlet);
    // isHidden tells whether the control itself was hidden. isVisible would also be false for each
    // control on a pane that is not on show, and its state could not be asked for before the pane
    // appears.
    return w && !w->isHidden();
}

void ZVNConnectionSheet::setControlChecked(const QString& outlet, bool checked)
{
    if (auto* b = qobject_cast<QAbstractButton*>(control(outlet)))
        b->setChecked(checked);
}

bool ZVNConnectionSheet::isControlChecked(const QString& outlet) const
{
    auto* b = qobject_cast<QAbstractButton*>(control(outlet));
    return b && b->isChecked();
}

// The widget's type decides which setter is used, so callers need only the name. A missing control
// or one of another type is left as it is.
void ZVNConnectionSheet::setControlText(const QString& outlet, const QString& text)
{
    QWidget* w = control(outlet);
    if (auto* line = qobject_cast<QLineEdit*>(w))
        line->setText(text);
    else if (auto* secure = qobject_cast<ZVNSecureTextField*>(w))
        text.isEmpty() ? secure->clear() : secure->setStringValue(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* edit = qobject_cast<QTextEdit*>(w))
        edit->setPlainText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (w && outlet == QLatin1String("mobileIdChoiceRadio")) {
        // The choice is a plain container without a text, so the text is read as a tag: "2" checks
        // mobileIdChoiceRadio2. A tag without a button leaves the choice unchanged.
        if (auto* radio = qobject_cast<QRadioButton*>(control(outlet + text)))
            radio->setChecked(true);
    }
}

void ZVNConnectionSheet::setControlRichText(const QString& outlet, const QString& html)
{
    QWidget* w = control(outlet);
    if (auto* edit = qobject_cast<QTextEdit*>(w)) {
        edit->setHtml(html);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setTextFormat(Qt::RichText);
        l->setText(html);
    } else {
        // A control that cannot show markup gets the bare words: "<b>Hello</b>" arrives as
        // "Hello".
        setControlText(outlet, QTextDocumentFragment::fromHtml(html).toPlainText());
    }
}

QString ZVNConnectionSheet::controlText(const QString& outlet) const
{
    QWidget* w = control(outlet);
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text();
    if (auto* secure = qobject_cast<ZVNSecureTextField*>(w))
        return secure->stringValue();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* edit = qobject_cast<QTextEdit*>(w))
        return edit->toPlainText();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    // A missing control reads like an empty one; callers that need the difference have to ask
    // hasControl.
    return QString();
}

void ZVNConnectionSheet::animateProgress(const QString& outlet, bool animate)
{
    if (auto* bar = qobject_cast<QProgressBar*>(control(outlet))) {
        // A range of 0 to 0 is Qt's busy display, a bar that moves without a known end. Going back
        // to 0 to 1 stops it before it is hidden.
        bar->setRange(0, animate ? 0 : 1);
        bar->setVisible(animate);
    }
}

void ZVNConnectionSheet::setImage(const QString& outlet, const QImage& image)
{
    QWidget* w = control(outlet);
    if (auto* qr = qobject_cast<ZVNQRCodeView*>(w))
        qr->setImage(image);
    else if (auto* l = qobject_cast<QLabel*>(w)) {
        // The room is the logo's place, or less if the label's own maximum width is smaller. A
        // picture of 420 × 66 is reduced to 210 × 33, one of 100 × 100 to 48 × 48.
        const QSize room(std::min(l->maximumWidth(), sheetLogoMaximumWidth), sheetLogoHeight);
        // A picture that fits is used as it is and never enlarged. A null image gives an empty
        // pixmap, which clears the label.
        const bool fits = image.width() <= room.width() && image.height() <= room.height();
        l->setPixmap(QPixmap::fromImage(
            fits || image.isNull() ? image : image.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
}

void ZVNConnectionSheet::focusControl(const QString& outlet)
{
    // The focus has to go to the entry field inside the secure field. For other widgets the focus
    // policy is checked, so that labels and message views are passed over.
    if (auto* secure = qobject_cast<ZVNSecureTextField*>(control(outlet)))
        secure->secureField()->setFocus();
    else if (QWidget* w = control(outlet); w && w->focusPolicy() != Qt::NoFocus)
        w->setFocus();
}

void ZVNConnectionSheet::setTableRows(const QString& outlet, const QList<QStringList>& rows)
{
    auto* table = qobject_cast<QTableWidget*>(control(outlet));
    if (!table)
        return;
    // What the previous filling left has to go first: a span from an old title row would otherwise
    // stretch over the cells of an ordinary row.
    table->clearContents();
    table->clearSpans();
    table->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < table->columnCount(); ++c) {
            // value() gives an empty string where a row has fewer entries than the table has
            // columns, so each cell gets an item. setTableTitleRows needs these items, and the
            // table owns them from setItem on.
            auto* item = new QTableWidgetItem(rows.at(r).value(c));
            if (c > 0 && outlet == QLatin1String("accountsStateTableView"))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(r, c, item);
        }
    // A new filling starts without a selection: selectedTableRow returns -1 until a row is chosen,
    // and no earlier row number carries over to other contents.
    table->clearSelection();
}

// The row number counts title rows too, so the caller's list has to hold an entry for them. A
// missing table and an empty selection both give -1.
int ZVNConnectionSheet::selectedTableRow(const QString& outlet) const
{
    auto* table = qobject_cast<QTableWidget*>(control(outlet));
    if (!table || table->selectedItems().isEmpty())
        return -1;
    return table->selectedItems().first()->row();
}

// To be called after setTableRows, which creates the cells; rows without cells are skipped. A new
// filling replaces the items, so the titles have to be marked again each time.
void ZVNConnectionSheet::setTableTitleRows(const QString& outlet, const QList<int>& rows)
{
    auto* table = qobject_cast<QTableWidget*>(control(outlet));
    if (!table)
        return;
    for (const int row : rows) {
        // A title chooses nothing: neither selectable nor reached by the arrow keys (which pass over
        // disabled cells), yet drawn in the text's colour, bold, not greyed.
        for (int c = 0; c < table->columnCount(); ++c) {
            QTableWidgetItem* item = table->item(row, c);
            if (!item)
                continue;
            item->setFlags(Qt::NoItemFlags);
            item->setForeground(table->palette().brush(QPalette::Active, QPalette::Text));
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        // With a single column there is nothing to join, and Qt prints a warning for a span of one
        // cell.
        if (table->columnCount() > 1)
            table->setSpan(row, 0, 1, table->columnCount());
    }
}

// Returns at once while the alert is still open. What must wait for the user belongs in `closed`,
// which may be empty.
void ZVNConnectionSheet::showAlertThen(const QString& title, const QString& text, bool beep,
                                       std::function<void()> closed)
{
    if (beep)
        QApplication::beep();
    auto* box = new QMessageBox(QMessageBox::Warning, title, title, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("connectionSheetAlert"));
    box->setTextFormat(Qt::PlainText);
    connectionSheetPlainInformativeText(box, text);
    box->setWindowModality(Qt::WindowModal);
    // The box deletes itself once closed, so no pointer to it is kept.
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The sheet is the connection's context: if it is destroyed while the alert is open, the
    // callback is dropped and does not run on a sheet that is gone.
    if (closed)
        connect(box, &QMessageBox::finished, this, [closed = std::move(closed)](int) { closed(); });
    box->open();
}

// Asks without blocking and calls `done` once the box is finished. Unlike the callback of
// showAlertThen, `done` is called without a check, so it must not be empty.
void ZVNConnectionSheet::showOpenQuestion(const QString& title, const QString& text, std::function<void(bool)> done)
{
    auto* box = new QMessageBox(QMessageBox::Question, title, title, QMessageBox::Open | QMessageBox::Cancel, this);
    box->setObjectName(QStringLiteral("connectionSheetOpenQuestion"));
    // The bank's address is shown as it stands, never as markup.
    box->setTextFormat(Qt::PlainText);
    connectionSheetPlainInformativeText(box, text);
    // Return must not open the address by accident: a key pressed without reading leads to Cancel.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The answer is taken from the button clicked, not from the number the signal carries. It is
    // true for Open alone; Cancel and Escape both give false.
    connect(box, &QMessageBox::finished, this, [box, done = std::move(done)](int) {
        done(box->clickedButton() == box->button(QMessageBox::Open));
    });
    box->open();
}

void ZVNConnectionSheet::showDongleSheet(const QString& text, std::function<void(int)> done)
{
    // One dongle sheet exists at a time. An earlier one is deleted here, and its callback is
    // replaced further down without being run.
    delete dongleSheet_;
    dongleSheet_ = named(new QDialog(this), QStringLiteral("checkDongleSheet"));
    dongleSheet_->setWindowModality(Qt::WindowModal);
    dongleSheet_->setMinimumWidth(380);
    auto* layout = new QVBoxLayout(dongleSheet_);
    auto* message = named(new QLabel(text), QStringLiteral("checkDongleSheetMessageField"));
    message->setWordWrap(true);
    layout->addWidget(message);
    auto* buttons = new QDialogButtonBox;
    auto* okButton = named(buttons->addButton(sheetText("connectionOK"), QDialogButtonBox::AcceptRole),
                           QStringLiteral("checkDongleSheetOKButton"));
    buttons->addButton(sheetText("cancel"), QDialogButtonBox::RejectRole);
    // OK starts disabled. It has an outlet name, so setControlEnabled can switch it on while the
    // dialog is open.
    okButton->setEnabled(false);
    layout->addWidget(buttons);
    ZVNConnectorDelegatesManager* m = &manager_;
    // The two buttons only inform the manager and do not close the dialog. endDongleSheet closes
    // it and runs the callback.
    connect(buttons, &QDialogButtonBox::accepted, this, [m] { m->okCheckDongleSheet(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [m] { m->cancelCheckDongleSheet(); });
    dongleDone_ = std::move(done);
    dongleSheet_->open();
}

void ZVNConnectionSheet::endDongleSheet(int code)
{
    if (dongleSheet_) {
        dongleSheet_->hide();
        // The call may come from a click on one of the dialog's own buttons, whose handler is then
        // still running. Deleting at once would pull the button from under it, so the dialog is
        // hidden now and deleted when control is back in the event loop.
        dongleSheet_->deleteLater();
        dongleSheet_ = nullptr;
    }
    // The callback is taken out of the member before it runs. It may then open another dongle
    // sheet without its new callback being erased, and a second call of endDongleSheet finds
    // nothing left to run.
    if (auto done = std::exchange(dongleDone_, nullptr))
        done(code);
}

// Reports the chosen index through `done`, or -1 when the user cancels. The index counts in the
// order of `titles`, so the caller should keep the list it passed in that order.
void ZVNConnectionSheet::showChoiceSheet(const QStringList& titles, int selected, std::function<void(int)> done)
{
    auto* sheet = named(new QDialog(this), QStringLiteral("tokenChoiceSheet"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    auto* popup = named(new QComboBox, QStringLiteral("tokenChoicePopup"));
    popup->addItems(titles);
    popup->setCurrentIndex(selected);
    layout->addWidget(new QLabel(sheetText("tokenChoiceTitle")));
    layout->addWidget(popup);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, sheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, sheet, &QDialog::reject);
    // The popup belongs to the dialog and can still be read here, because a dialog that deletes
    // itself on close does so only after this signal has been handled.
    connect(sheet, &QDialog::finished, this,
            [popup, done](int code) { done(code == QDialog::Accepted ? popup->currentIndex() : -1); });
    sheet->open();
}

// Ends the dialog through QDialog's done(), which hides it and reports the code. reject() could
// not serve here, since it only presses the cancel button of the pane on show.
void ZVNConnectionSheet::endSheet(int code)
{
    done(code);
}

void ZVNConnectionSheet::keyPressEvent(QKeyEvent* event)
{
    const QString pane = currentPaneIdentifier();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and the keypad's Enter press the pane's own default button, but only while it is
        // enabled and visible, so a pane that has switched its OK off cannot be sent twice by the
        // keyboard. Other keys go on to QDialog, where Escape leads to reject().
        if (QPushButton* def = defaultButtons_.value(pane); def && def->isEnabled() && def->isVisible()) {
            def->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

void ZVNConnectionSheet::closeEvent(QCloseEvent* event)
{
    // The close box is the pane's cancel, as Escape: closing the window under a running connection would
    // leave the connector talking to the bank with nobody to answer.
    event->ignore();
    // The event stays ignored even when the pane's cancel ends the sheet, as on the orders pane:
    // done() hides the dialog by itself and does not need the event.
    reject();
}

// Nothing happens while the pane's cancel button is disabled or hidden, or where the pane has
// none. Disabling that button therefore also locks Escape and the close box, which counts while a
// confirmation is on its way to the bank.
void ZVNConnectionSheet::reject()
{
    // Escape cancels the pane shown, never the whole sheet behind the connection's back.
    if (QPushButton* cancelButton = cancelButtons_.value(currentPaneIdentifier());
        cancelButton && cancelButton->isEnabled() && cancelButton->isVisible())
        cancelButton->click();
}
