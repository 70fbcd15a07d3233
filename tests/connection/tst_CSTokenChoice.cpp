// The Credit Suisse token choice in the real connection sheet (offscreen): the tokens' texts in a pop-up, the
// binder's last choice preselected, the new choice remembered in the binder (and still there after the
// binder is written and read back) and its record handed to the connector; a cancel goes back to the login
// pane, where a connector whose bank opened a login ends it; no token at all is the tokens error. The
// challenge that follows shows the bank's text as plain text.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "connection/ZVNConnector.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "connection/ui/ZVNConnectionSheet.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace {

const QString cstoken_class = QStringLiteral("CSTokenChoiceTestConnector");
namespace Panes = ZVNConnectionPanes;

// Notes the token record it receives and the end of a login the sheet asks for.
class cstoken_Connector : public ZVNConnector
{
public:
    QStringList calls;
    QString bank() const override { return QStringLiteral("CST"); }
    QString bankLong() const override { return QStringLiteral("Token Test Bank"); }
    QString baseURLString() const override { return QStringLiteral("https://dxi.tokentest.ch"); }
    void tokenSelectionRequest(const QVariantMap& token) override
    {
        calls.append(QStringLiteral("tokenSelectionRequest:") +
                     token.value(QStringLiteral("index")).toString());
    }
    void logoffIfNeededAfterGoingPaneLoginAndPassword() override
    {
        calls.append(QStringLiteral("logoffIfNeeded"));
    }
};

QVariantList cstoken_tokens()
{
    QVariantList tokens;
    const QList<QStringList> rows = {
        {"1", "tan", "Card 4711"}, {"2", "securesign", "SecureSign phone"}, {"7", "tan", "Card <b>0815</b>"}};
    for (const QStringList& row : rows)
        tokens.append(QVariantMap{{QStringLiteral("index"), row.at(0)},
                                  {QStringLiteral("type"), row.at(1)},
                                  {QStringLiteral("value"), row.at(2)}});
    return tokens;
}

} // namespace

class CSTokenChoiceSheet : public QObject
{
    Q_OBJECT

    std::shared_ptr<ZVNData> data_;
    std::unique_ptr<ZVNConnectorDelegatesManager> manager_;
    std::unique_ptr<ZVNConnectionSheet> sheet_;

    cstoken_Connector* connector() const
    {
        return static_cast<cstoken_Connector*>(manager_->connectorForClassName(cstoken_class));
    }
    // The login pane of a balances connection.
    bool toLoginPane()
    {
        manager_->setIsGetBalancesOnly(true);
        manager_->setCurrentConnector(connector());
        sheet_->show();
        if (!QTest::qWaitForWindowExposed(sheet_.get()))
            return false;
        manager_->goPaneLoginAndPassword();
        connector()->calls.clear();
        return sheet_->currentPaneIdentifier() == Panes::loginPassword;
    }
    // The login pane, then the bank's several tokens.
    QDialog* raiseChoice(const QVariantList& tokens)
    {
        if (!toLoginPane())
            return nullptr;
        manager_->handleAuthRequestFailureWithInfo(
            {{QStringLiteral("type"), QStringLiteral("csTokenMustBeChosen")},
             {QStringLiteral("tokens"), tokens}});
        QDialog* choice = nullptr;
        const bool shown = QTest::qWaitFor(
            [&] {
                choice = sheet_->findChild<QDialog*>(QStringLiteral("tokenChoiceSheet"));
                return choice && choice->isVisible();
            },
            tokens.isEmpty() ? 300 : 5000);
        return shown ? choice : nullptr;
    }
    // The choice as a binder written and read back holds it.
    QString rereadChosenToken() const
    {
        const QByteArray bytes = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(data_));
        QString error;
        const auto read =
            KeyedUnarchiver::unarchivedObjectOfClass<ZVNData>(ZVNData::secureCodingClasses(), bytes, &error);
        return read && read->docPrefs() ? read->docPrefs()->chosenCSToken()
                                        : QStringLiteral("unreadable: ") + error;
    }

private slots:
    void initTestCase()
    {
        ZVNConnectorTableRow row;
        row.className = cstoken_class;
        row.shortName = QStringLiteral("CST");
        row.clearingHeads = {QStringLiteral("231")};
        row.tab = 61;
        row.texts = QStringLiteral("CST");
        ZVNConnectorTable::addRow(row);
        ZVNConnectorDelegatesManager::registerConnectorFactory(
            cstoken_class, [] { return std::make_unique<cstoken_Connector>(); });
    }
    void cleanupTestCase()
    {
        ZVNConnectorDelegatesManager::unregisterConnectorFactory(cstoken_class);
        ZVNConnectorTable::removeAddedRows();
    }
    void init()
    {
        data_ = std::make_shared<ZVNData>();
        manager_ = std::make_unique<ZVNConnectorDelegatesManager>();
        manager_->setInternetReachable([] { return true; });
        manager_->setData(data_.get());
        sheet_ = std::make_unique<ZVNConnectionSheet>(*manager_, nullptr, nullptr);
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Firm"));
        account->setMyIBAN(QStringLiteral("CH3908704016075473007"));
        connector()->setupWithMyAccount(account, true);
    }
    void cleanup()
    {
        sheet_.reset();
        manager_.reset();
        data_.reset();
    }

    // The remembered token is preselected when the bank still offers it (the first one otherwise); the
    // user's choice is remembered in the binder, survives its archive, and its index reaches the connector.
    void preselectsTheRememberedTokenAndKeepsTheChoice_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<int>("preselected");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("index");
        QTest::newRow("remembered second, third chosen") << "SecureSign phone" << 1 << 2 << "7";
        QTest::newRow("remembered third, kept") << "Card <b>0815</b>" << 2 << 2 << "7";
        QTest::newRow("nothing remembered") << QString() << 0 << 1 << "2";
        QTest::newRow("remembered token gone") << "Card 9999" << 0 << 0 << "1";
    }
    void preselectsTheRememberedTokenAndKeepsTheChoice()
    {
        QFETCH(QString, remembered);
        QFETCH(int, preselected);
        QFETCH(int, chosen);
        QFETCH(QString, index);
        data_->docPrefs()->setChosenCSToken(remembered);
        QDialog* choice = raiseChoice(cstoken_tokens());
        QVERIFY(choice);
        auto* popup = choice->findChild<QComboBox*>(QStringLiteral("tokenChoicePopup"));
        QVERIFY(popup);
        QCOMPARE(popup->count(), 3);
        // The bank's texts as they stand.
        QCOMPARE(popup->itemText(2), QStringLiteral("Card <b>0815</b>"));
        QCOMPARE(popup->currentIndex(), preselected);
        QVERIFY(connector()->calls.isEmpty());
        popup->setCurrentIndex(chosen);
        choice->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QTRY_COMPARE(connector()->calls, QStringList{QStringLiteral("tokenSelectionRequest:") + index});
        const QString chosenValue =
            cstoken_tokens().at(chosen).toMap().value(QStringLiteral("value")).toString();
        QCOMPARE(data_->docPrefs()->chosenCSToken(), chosenValue);
        QCOMPARE(rereadChosenToken(), chosenValue);
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::loginPassword);
    }

    // Cancelling the choice sends no token and leaves the remembered one; the sheet goes back to a fresh
    // login pane, where the connector may end the login its bank opened.
    void cancellingGoesBackToTheLoginPane()
    {
        data_->docPrefs()->setChosenCSToken(QStringLiteral("Card 4711"));
        QDialog* choice = raiseChoice(cstoken_tokens());
        QVERIFY(choice);
        choice->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        QTRY_COMPARE(connector()->calls, QStringList{QStringLiteral("logoffIfNeeded")});
        QCOMPARE(data_->docPrefs()->chosenCSToken(), QStringLiteral("Card 4711"));
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::loginPassword);
        QVERIFY(control<QPushButton>("paneLoginAndPasswordOKButton")->isEnabled());
    }

    // A bank that names no token leaves nothing to choose: the tokens error, the login pane again.
    void noTokenIsTheTokensError()
    {
        QVERIFY(!raiseChoice({}));
        QMessageBox* box = nullptr;
        QTRY_VERIFY((box = sheet_->findChild<QMessageBox*>(QStringLiteral("connectionSheetAlert"))));
        QCOMPARE(box->text(), localizedAlertString(QStringLiteral("77a")));
        QCOMPARE(connector()->calls, QStringList{QStringLiteral("logoffIfNeeded")});
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::loginPassword);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }

    // The bank's challenge text is shown as it stands, never read as markup.
    void theChallengeTextIsPlainText()
    {
        QVERIFY(toLoginPane());
        const QString challenge =
            QStringLiteral("Code <b>81 12</b> & <a href=\"https://x.example\">hier</a>");
        manager_->goPaneSecureWithChallenge(challenge);
        QCOMPARE(sheet_->currentPaneIdentifier(), Panes::secureChallenge);
        auto* label = control<QLabel>("secureChallengeMessageField");
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), challenge);
    }

private:
    template <class W> W* control(const char* outlet) const
    {
        return qobject_cast<W*>(sheet_->control(QLatin1String(outlet)));
    }
};

ZV_TEST_CLASS(CSTokenChoiceSheet)

#include "tst_CSTokenChoice.moc"
