/*
 * Drives the password field, the remember box, the QR code view and the account matching sheet
 * with key presses, clicks and rendered pixels. The password tests use a keychain held in memory,
 * whose answers a test can hold back or make fail. The matching tests hand a small binder over
 * with the accounts a bank server listed, make choices in the menus and read back the outcome.
 * Results that come by way of the event loop are awaited, not read at once.
 */
#include "MemoryKeychain.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "connection/ZVNAccountsMatching.h"
#include "connection/ZVNPasswordManager.h"
#include "connection/ui/ZVNMatchAccountsSheetController.h"
#include "connection/ui/ZVNQRCodeView.h"
#include "connection/ui/ZVNRememberPasswordCheckBox.h"
#include "connection/ui/ZVNSecureTextField.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "platform/Barcode.h"
#include "platform/NotificationCenter.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QSet>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The same string serves as IBAN and as account number. An empty identifier leaves the account
// unmatched; a filled one, as for "Reserve", makes it count as matched.
std::shared_ptr<MyAccount> widgetsOwnAccount(const char* name, qint64 interface, const char* iban,
                                             const char* identifier = "")
{
    auto account = MyAccount::create();
    account->setMyAccountName(QString::fromUtf8(name));
    account->setConnectionInterfaceIdentifier(interface);
    account->setMyIBAN(QString::fromLatin1(iban));
    account->setMyAccount(QString::fromLatin1(iban));
    account->setMyAccountForBankConnection(QString::fromLatin1(identifier));
    return account;
}

// Two banks (UBS: 1, Credit Suisse: 2), three own accounts; "Reserve" is matched already.
std::shared_ptr<ZVNData> widgetsBinder()
{
    auto data = std::make_shared<ZVNData>();
    data->allMyAccounts() = {widgetsOwnAccount("Household", 1, "CH9300762011623852957"),
                             widgetsOwnAccount("Savings", 1, "CH5604835012345678009"),
                             widgetsOwnAccount("Firm", 2, "CH3908704016075473007"),
                             widgetsOwnAccount("Reserve", 2, "CH1000230000123456789", "CS-9")};
    data->indexMyAccounts(data->allMyAccounts());
    return data;
}

// One row as ZVNAccountsMatching takes it and, after a choice, hands it back from
// myAccountsDictionaries(): the choice ends up under "myAccountForBankConnection" or as the
// disabled mark. The defaults stand for a row without a choice.
QVariantMap widgetsRow(const char* name, const char* bank, const QStringList& onServer,
                       const char* chosen = "", bool disabled = false)
{
    return {{"myAccountName", name},
            {"myBank", bank},
            {"accountsOnServer", onServer},
            {"myAccountForBankConnection", chosen},
            {"myAccountShouldBeDisabled", disabled}};
}

// Gives a null string when the file can't be opened, which samplesReadBack() treats like an empty
// payload and skips the picture.
QString widgetsPayloadOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The field under test has two line edits, one with bullets and one in plain text, and a lock
// button that swaps them. The tests look at the edits as well as at stringValue(), since text can
// be typed into either.
class SecureTextField : public QObject
{
    Q_OBJECT

private slots:
    void switchingKeepsTheText()
    {
        ZVNSecureTextField field;
        field.resize(240, 22);
        field.show();
        field.setStringValue("s3cret ü");
        // Typed keys go to the end of the preset text, so "s3cret ü" becomes "s3cret ü+1" and the
        // switch has to carry both the set and the typed part across.
        QTest::keyClicks(field.secureField(), "+1");
        QVERIFY(field.isShowingBullets());
        QCOMPARE(field.secureField()->echoMode(), QLineEdit::Password);
        QTest::mouseClick(field.lockButton(), Qt::LeftButton);
        QVERIFY(!field.isShowingBullets());
        QVERIFY(field.unsecureField()->isVisible());
        QCOMPARE(field.unsecureField()->text(), QStringLiteral("s3cret ü+1"));
        QTest::keyClicks(field.unsecureField(), "!");
        QTest::mouseClick(field.lockButton(), Qt::LeftButton);
        QVERIFY(field.secureField()->isVisible());
        QCOMPARE(field.stringValue(), QStringLiteral("s3cret ü+1!"));
        // Sensitive input: no prediction, no suggestions kept by an input method.
        for (QLineEdit* edit : {field.secureField(), field.unsecureField()})
            QVERIFY(edit->inputMethodHints() & Qt::ImhSensitiveData);
        // The lock button sits right, the fields leave room for it.
        QCOMPARE(field.lockButton()->geometry(), QRect(240 - 22, 0, 22, 22));
        // The secure edit sits in a container whose width is measured here: 240 - 29 = 211, which
        // leaves the 22 pixels of the button and a gap of 7.
        QCOMPARE(field.secureField()->parentWidget()->geometry().width(), 240 - 29);
    }

    void linkedFieldsSwitchTogether()
    {
        QWidget window;
        auto* first = new ZVNSecureTextField(&window);
        auto* second = new ZVNSecureTextField(&window);
        first->setSibling(second);
        window.show();
        // Starting from bullets, the clicks give plain, bullets, plain, bullets. Either button
        // thereby switches once in both directions, although the link was set from one side.
        for (ZVNSecureTextField* clicked : {second, first, first, second}) {
            const bool bullets = clicked->isShowingBullets();
            QTest::mouseClick(clicked->lockButton(), Qt::LeftButton);
            QCOMPARE(first->isShowingBullets(), !bullets);
            QCOMPARE(second->isShowingBullets(), !bullets);
        }
    }

    // Hiding takes away the edits and the button but leaves the widget itself visible, which is
    // why the layout doesn't close the gap.
    void hiddenFieldKeepsItsPlace()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new ZVNSecureTextField;
        layout->addWidget(field);
        window.show();
        QTest::keyClicks(field->secureField(), "typed");
        // Read after show(), because the layout has placed the field by then.
        const QRect place = field->geometry();
        field->setSecureFieldHidden(true);
        QVERIFY(field->isSecureFieldHidden());
        QVERIFY(field->isVisible());
        QCOMPARE(field->geometry(), place);
        QVERIFY(!field->lockButton()->isVisible());
        QVERIFY(!field->secureField()->isVisible());
        QCOMPARE(field->stringValue(), QStringLiteral("typed"));
        field->setSecureFieldHidden(false);
        QVERIFY(field->secureField()->isVisible());
        QVERIFY(field->lockButton()->isVisible());
    }

    void settingTheText()
    {
        ZVNSecureTextField field;
        QSignalSpy changed(&field, &ZVNSecureTextField::textChanged);
        field.setStringValue("abc");
        QCOMPARE(field.stringValue(), QStringLiteral("abc"));
        // One call fills two edits but must report one change, or a listener would run twice for
        // one text.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("abc"));
        // A null string is ignored instead of clearing the field, so both edits keep "abc".
        field.setStringValue(QString());
        QCOMPARE(field.secureField()->text(), QStringLiteral("abc"));
        QCOMPARE(field.unsecureField()->text(), QStringLiteral("abc"));
        // onWorker lives in the worker thread, so invokeMethod queues the lambda there and
        // setStringValue() is called off the GUI thread. QTRY_COMPARE keeps the main event loop
        // turning until the text arrives.
        QThread worker;
        QObject onWorker;
        onWorker.moveToThread(&worker);
        worker.start();
        QMetaObject::invokeMethod(&onWorker, [&field] { field.setStringValue("from a worker"); });
        QTRY_COMPARE(field.stringValue(), QStringLiteral("from a worker"));
        // The thread has to end before the locals go: destroying a running QThread aborts the
        // program, and onWorker is destroyed here on the main thread.
        worker.quit();
        worker.wait();
        field.setFieldsEnabled(false);
        QVERIFY(!field.fieldsEnabled());
        QVERIFY(!field.secureField()->hasFrame());
    }

    // A remembered password answered late never replaces what the user typed meanwhile.
    void lateKeyringAnswer_data()
    {
        QTest::addColumn<bool>("typesMeanwhile");
        QTest::newRow("untouched field is filled") << false;
        QTest::newRow("typed text stays") << true;
    }
    void lateKeyringAnswer()
    {
        QFETCH(bool, typesMeanwhile);
        MemoryKeychain keyring;
        // The item is filed under a service name and an account key, the latter being the three
        // arguments of fillRememberedPassword() joined with bars: "Home|ZKB|u-1".
        keyring.items().insert({"Zolvan+", "Home|ZKB|u-1"}, "remembered");
        keyring.holdAnswers(true);
        ZVNSecureTextField field;
        field.show();
        field.fillRememberedPassword("Home", "ZKB", "u-1");
        if (typesMeanwhile)
            QTest::keyClicks(field.secureField(), "typed");
        // The late answer is delivered now. The field has to choose between it and the typed text
        // at this moment, not when it asked.
        keyring.releaseAnswers();
        QCOMPARE(field.stringValue(),
                 typesMeanwhile ? QStringLiteral("typed") : QStringLiteral("remembered"));
        // A field gone before the answer is left alone.
        auto* gone = new ZVNSecureTextField;
        // This part has no check of its own: passing means that the answer released after the
        // delete doesn't reach for the dead field.
        gone->fillRememberedPassword("Home", "ZKB", "u-1");
        delete gone;
        keyring.releaseAnswers();
    }

    // Without a reachable keyring "remember" cannot be ticked, and says why.
    void rememberBoxFollowsTheKeyring_data()
    {
        QTest::addColumn<int>("failure");
        QTest::newRow("keyring answers") << int(Keychain::statusSuccess);
        QTest::newRow("no keyring") << int(Keychain::statusNoKeyring);
        QTest::newRow("keyring refuses") << int(Keychain::statusRefused);
    }
    void rememberBoxFollowsTheKeyring()
    {
        QFETCH(int, failure);
        MemoryKeychain keyring;
        // Set before the box is built, since nothing below asks for the keyring check and the box
        // therefore starts it itself.
        keyring.failWith(failure);
        ZVNRememberPasswordCheckBox box("Remember");
        QSignalSpy checked(&box, &ZVNRememberPasswordCheckBox::keyringChecked);
        // The box starts disabled and is opened by a good answer, so a user can't tick it before
        // the keyring has been reached.
        QVERIFY(!box.isEnabled());
        QTRY_COMPARE(checked.size(), 1);
        const bool reachable = failure == Keychain::statusSuccess;
        QCOMPARE(box.isEnabled(), reachable);
        QCOMPARE(box.unavailableReason().isEmpty(), reachable);
        QCOMPARE(box.toolTip(), box.unavailableReason());
        if (!reachable)
            QVERIFY(box.toolTip().contains(ZVNPasswordManager::keychainStatusAsString(failure)));
    }

    // The field gets no explicit call here; it follows the end of the dialog it sits in. The
    // result 1 is an accepted sheet, so whoever needs the password must read it before done().
    void emptiedWhenItsSheetEnds()
    {
        QWidget window;
        window.show();
        QDialog sheet(&window);
        auto* field = new ZVNSecureTextField(&sheet);
        sheet.open();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTest::keyClicks(field->secureField(), "secret");
        sheet.done(1);
        QCOMPARE(field->stringValue(), QString());
        QCOMPARE(field->unsecureField()->text(), QString());
    }
};

// The view is rendered into an image in place of a screen, which lets the tests choose the pixel
// ratio, inspect single pixels and give the result to the QR reader.
class QRCodeView : public QObject
{
    Q_OBJECT

private slots:
    // The bills' codes, shown in the view and grabbed, read back the same at pixel ratios 1 and 2.
    void samplesReadBack_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("scale 1") << qreal(1);
        QTest::newRow("scale 2") << qreal(2);
    }
    void samplesReadBack()
    {
        QFETCH(qreal, ratio);
        ZV_REQUIRE_SHARED(folder, "data/samples/qrbill/sprain_qrcodes");
        ZVNQRCodeView view;
        view.resize(800, 700);
        int checked = 0;
        for (const QString& name : QDir(folder).entryList({"*.png"}, QDir::Files, QDir::Name)) {
            const QString expected =
                widgetsPayloadOf(folder + u'/' + QFileInfo(name).completeBaseName() + QStringLiteral(".txt"));
            if (expected.isEmpty())
                continue;
            const QImage picture(folder + u'/' + name);
            view.setImage(picture);
            // The image has device pixels: at ratio 2 a view of 800 by 700 needs 1600 by 1400.
            // Setting the ratio on the image lets the view go on painting in its own 800 by 700.
            QImage grabbed(view.size() * ratio, QImage::Format_RGB32);
            grabbed.setDevicePixelRatio(ratio);
            // A spot the view forgets to paint stays red where the checks expect black.
            grabbed.fill(Qt::red);
            view.render(&grabbed);
            // Black ground around a picture that keeps its aspect.
            const QRectF area = view.imageRectForDevicePixelRatio(ratio);
            // The drawn width has to follow from the height and the picture's proportions, so a
            // square picture comes out square though the view is wider than tall.
            QCOMPARE(area.width(), area.height() * picture.width() / picture.height());
            QCOMPARE(grabbed.pixelColor(1, 1), QColor(Qt::black));
            QCOMPARE(grabbed.pixelColor(grabbed.width() - 2, grabbed.height() / 2), QColor(Qt::black));
            const QList<Barcode> codes = Barcode::findQrCodes(grabbed);
            QVERIFY2(codes.size() == 1, qPrintable(name));
            QVERIFY2(codes.first().text() == expected, qPrintable(name));
            ++checked;
        }
        // Guards against passing on nothing: with the text files gone, the loop would skip the
        // pictures and still end without a failure.
        QVERIFY(checked >= 10);
    }

    // Modules stay sharp: every pixel of the drawn picture is a pixel of the picture, nothing blended.
    void drawnWithoutSmoothing()
    {
        const QImage code = Barcode::makeQrImage("ZVN sharp modules", 3, 4);
        ZVNQRCodeView view;
        view.resize(500, 260);
        view.setImage(code);
        for (const qreal ratio : {1.0, 2.0}) {
            QImage grabbed(view.size() * ratio, QImage::Format_RGB32);
            grabbed.setDevicePixelRatio(ratio);
            view.render(&grabbed);
            const QRectF area = view.imageRectForDevicePixelRatio(ratio);
            // The view answers in its own units while the image is read in device pixels, so
            // corner and size are both multiplied: 100 becomes 200 at ratio 2.
            const QRect inside = QRectF(area.topLeft() * ratio, area.size() * ratio).toRect();
            // Colours are gathered from each third pixel in both directions and kept without the
            // alpha byte, which carries no meaning in this format.
            QSet<QRgb> colours;
            for (int y = inside.top(); y <= inside.bottom(); y += 3)
                for (int x = inside.left(); x <= inside.right(); x += 3)
                    colours.insert(grabbed.pixel(x, y) & 0xffffff);
            // Dark and light make two; a single blended grey would be the third.
            QVERIFY2(colours.size() <= 2, qPrintable(QString::number(colours.size())));
            const QList<Barcode> codes = Barcode::findQrCodes(grabbed);
            QCOMPARE(codes.size(), 1);
            QCOMPARE(codes.first().text(), QStringLiteral("ZVN sharp modules"));
        }
    }
};

// The tests go from the inside out: ZVNAccountsMatching with hand-made rows, then the records
// built from binder and server answer, then the sheet on a window that writes into the binder.
class MatchAccountsSheet : public QObject
{
    Q_OBJECT

private slots:
    // Proposals keep bank and identifier; a row offers its bank's only; matching is exact.
    void proposalsPerBank()
    {
        ZVNAccountsMatching matching;
        matching.setupWithInfos({widgetsRow("Household", "UBS", {"41234", "123", "A: B"}, "123"),
                                 widgetsRow("Savings", "UBS", {"123", "41234"}),
                                 widgetsRow("Firm", "CS", {"123", "ZVN_NOT_FOUND"}, "12"),
                                 widgetsRow("Other", "CS", {"", "777"}, "", true)});
        // Duplicates within a bank merge, and neither the empty string nor ZVN_NOT_FOUND makes a
        // proposal. "123" counts twice because both banks have it.
        QCOMPARE(matching.proposals().size(), 5); // UBS: 41234, 123, "A: B"; CS: 123, 777
        QCOMPARE(matching.proposalsForRow(0).size(), 3);
        // The offers are pooled per bank: row 2 itself listed just "123" but is also offered
        // "777", which came with row 3.
        QCOMPARE(matching.proposalsForRow(2).size(), 2);
        for (const auto& proposal : matching.proposalsForRow(2))
            QCOMPARE(proposal.bank, QStringLiteral("CS"));
        // "123" shows "123", never "41234"; "12" shows nothing (not a part of "123").
        const QStringList menu = matching.menuTitlesForRow(0);
        QVERIFY(menu.at(matching.menuIndexForRow(0)).endsWith(QStringLiteral(": 123")));
        // Entry 0 is select, entry 1 is disable and proposals start at 2. The "12" of row 2
        // matches no proposal and falls back to 0, while row 3 carries the disabled mark and shows
        // 1.
        QCOMPARE(matching.menuIndexForRow(2), 0);
        QCOMPARE(matching.menuIndexForRow(3), 1);
        QCOMPARE(menu.at(0), ZVNAccountsMatching::selectTitle());
        QCOMPARE(menu.at(1), ZVNAccountsMatching::disableTitle());
        // The identifier chosen is the proposal's own, whatever its title holds.
        const int colon = int(menu.indexOf(menu.filter(QStringLiteral(": A: B")).value(0)));
        QVERIFY(colon >= 2);
        // The title is looked up again in the menu of row 1, because an index belongs to the menu
        // of its own row.
        matching.chooseMenuIndexForRow(1, int(matching.menuTitlesForRow(1).indexOf(menu.at(colon))));
        QCOMPARE(matching.myAccountsDictionaries().at(1).value("myAccountForBankConnection").toString(),
                 QStringLiteral("A: B"));
        // Disabling and then choosing clears the mark.
        matching.chooseMenuIndexForRow(2, 1);
        QVERIFY(matching.hasDisabledRow());
        QCOMPARE(matching.menuIndexForRow(2), 1);
        matching.chooseMenuIndexForRow(2, 2);
        QCOMPARE(matching.myAccountsDictionaries().at(2).value("myAccountShouldBeDisabled").toBool(), false);
        QVERIFY(!matching.myAccountsDictionaries()
                     .at(2)
                     .value("myAccountForBankConnection")
                     .toString()
                     .isEmpty());
    }

    void recordsFromTheConnection()
    {
        const auto data = widgetsBinder();
        const QList<QVariantMap> items{
            {{"notMatchedMyAccount", "CH9300762011623852957"},
             {"accountsOnServer", QStringList{"U-1", "U-2"}}},
            {{"notMatchedMyAccount", "Savings"}, {"accountsOnServer", QStringList{"U-3"}}},
            {{"notMatchedMyAccount", "Reserve"}, {"accountsOnServer", QStringList{"CS-9", "CS-4"}}},
            {{"notMatchedMyAccount", "Firm"}, {"accountsOnServer", QStringList{"CS-4"}}},
            {{"notMatchedMyAccount", "Unknown"}, {"accountsOnServer", QStringList{"X"}}}};
        const QList<QVariantMap> automatic = ZVNAccountsMatching::recordsToMatch(*data, items, true);
        QCOMPARE(automatic.size(), 3); // Reserve is matched already, Unknown is not ours
        QCOMPARE(automatic.at(0).value("myAccountName").toString(), QStringLiteral("Household"));
        // The offers of one connection interface are pooled: U-1 and U-2 came with Household, U-3
        // with Savings, and both accounts have interface 1.
        QCOMPARE(automatic.at(0).value("accountsOnServer").toStringList(),
                 QStringList({"U-1", "U-2", "U-3"}));
        // CS-9 is missing because Reserve holds it already; CS-4 came up twice and is listed once.
        QCOMPARE(automatic.at(2).value("accountsOnServer").toStringList(), QStringList({"CS-4"}));
        // With the last argument false the matched account comes along too, so Reserve makes four;
        // Unknown stays out either way.
        QCOMPARE(ZVNAccountsMatching::recordsToMatch(*data, items, false).size(), 4);
    }

    // The hand-off on a window: sheet, choices, OK through the warning, then the binder and the registry.
    void handOffThroughTheWindow()
    {
        auto data = widgetsBinder();
        QMainWindow window;
        window.resize(900, 600);
        window.show();
        // Counts the requests to update the balances; the sheet should send one for the whole
        // hand-off, not one per account.
        int balancesNotices = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver("ZVNAccountsBalancesShouldBeUpdatedNotification",
                                                        nullptr, &observer,
                                                        [&](const Notification&) { ++balancesNotices; });
        bool applied = false;
        const QList<QVariantMap> items{
            {{"notMatchedMyAccount", "Household"}, {"accountsOnServer", QStringList{"41234", "123"}}},
            {{"notMatchedMyAccount", "Savings"}, {"accountsOnServer", QStringList{"123"}}},
            {{"notMatchedMyAccount", "Firm"}, {"accountsOnServer", QStringList{"123"}}}};
        auto* sheet = ZVNMatchAccountsSheetController::raiseMatchAccountsSheet(
            &window, *data, items, true, [&applied] { applied = true; });
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->tableView()->rowCount(), 3);
        // Household takes "41234" (its bank's proposal, the third item after select and disable).
        QComboBox* household = sheet->menuOfRow(0);
        const int wanted = household->findText(QStringLiteral("41234"), Qt::MatchEndsWith);
        QVERIFY(wanted > 1);
        // setCurrentIndex() from code doesn't emit activated(), which Qt keeps for choices by the
        // user, so the test emits it itself.
        household->setCurrentIndex(wanted);
        emit household->activated(wanted);
        // Firm (Credit Suisse) is offered its own bank's "123" only.
        QComboBox* firm = sheet->menuOfRow(2);
        QCOMPARE(firm->findText(QStringLiteral("41234"), Qt::MatchEndsWith), -1);
        // Savings is disabled: OK warns first.
        sheet->menuOfRow(1)->setCurrentIndex(1);
        emit sheet->menuOfRow(1)->activated(1);
        QSignalSpy finished(sheet, &QDialog::finished);
        sheet->ok();
        QVERIFY(sheet->disableWarning());
        QCOMPARE(finished.size(), 0);
        // Ending the warning with the code of its Ok button stands in for a click. The sheet may
        // finish some time after that, hence the wait.
        sheet->disableWarning()->done(QMessageBox::Ok);
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), 1);
        QVERIFY(applied);
        QCOMPARE(data->myAccountWithName("Household")->myAccountForBankConnection(), QStringLiteral("41234"));
        QVERIFY(data->myAccountWithName("Savings")->isInactive());
        QVERIFY(data->myAccountWithName("Firm")->myAccountForBankConnection().isEmpty());
        QCOMPARE(balancesNotices, 1);

        // Cancel applies nothing.
        data = widgetsBinder();
        applied = false;
        sheet = ZVNMatchAccountsSheetController::raiseMatchAccountsSheet(&window, *data, items, true,
                                                                         [&applied] { applied = true; });
        // Entry 3 is the second proposal, a real choice, so the empty identifier below shows that
        // it was dropped and not that there was none.
        emit sheet->menuOfRow(0)->activated(3);
        sheet->reject();
        QVERIFY(!applied);
        QVERIFY(data->myAccountWithName("Household")->myAccountForBankConnection().isEmpty());
        QCOMPARE(balancesNotices, 1);
    }
};

// Pictures of the widgets for the notes: runs only when ZV_SCREENSHOT_DIR names a folder (under
// xvfb-run, for real window decorations and fonts).
class ConnectionScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void pictures()
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (folder.isEmpty())
            QSKIP("set ZV_SCREENSHOT_DIR to take the pictures");
        QDir().mkpath(folder);

        auto data = widgetsBinder();
        QMainWindow window;
        window.resize(900, 520);
        window.show();
        const QList<QVariantMap> items{
            {{"notMatchedMyAccount", "Household"},
             {"accountsOnServer", QStringList{"0230-00123456.01", "0230-00123456.02"}}},
            {{"notMatchedMyAccount", "Savings"}, {"accountsOnServer", QStringList{"0230-00987654.60"}}},
            {{"notMatchedMyAccount", "Firm"},
             {"accountsOnServer", QStringList{"0835-1234567-81", "0835-1234567-82"}}}};
        auto* sheet = ZVNMatchAccountsSheetController::raiseMatchAccountsSheet(&window, *data, items, true);
        QVERIFY(sheet);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        // Emitting activated() is enough to make a choice: Household gets a proposal and Firm is
        // disabled, so the picture shows both kinds of row next to the undecided Savings.
        emit sheet->menuOfRow(0)->activated(3);
        emit sheet->menuOfRow(2)->activated(1);
        QTest::qWait(200);
        QVERIFY(sheet->grab().save(folder + "/match-accounts-sheet.png"));
        sheet->reject();

        QWidget fields;
        auto* layout = new QVBoxLayout(&fields);
        auto* single = new ZVNSecureTextField;
        auto* newPassword = new ZVNSecureTextField;
        auto* repeated = new ZVNSecureTextField;
        newPassword->setSibling(repeated);
        for (ZVNSecureTextField* field : {single, newPassword, repeated}) {
            field->setMinimumWidth(260);
            field->setStringValue("Grüezi-2024");
            layout->addWidget(field);
        }
        fields.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fields));
        QVERIFY(fields.grab().save(folder + "/password-fields-bullets.png"));
        // Two calls switch three fields: repeated follows newPassword as its sibling, while single
        // has no partner.
        single->toggleBullets(true);
        newPassword->toggleBullets(true);
        QTest::qWait(100);
        QVERIFY(fields.grab().save(folder + "/password-fields-text.png"));

        ZV_REQUIRE_SHARED(codes, "data/samples/qrbill/sprain_qrcodes");
        ZVNQRCodeView view;
        view.resize(420, 300);
        view.setImage(QImage(codes + "/qr-full-set.png"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(view.grab().save(folder + "/qr-code-view.png"));
    }
};

ZV_TEST_CLASS(SecureTextField)
ZV_TEST_CLASS(QRCodeView)
ZV_TEST_CLASS(MatchAccountsSheet)
ZV_TEST_CLASS(ConnectionScreenshots)
#include "tst_ConnectionWidgets.moc"
