// The FINNOVA login against the local peer (tests/peers/finnova_login.py): the two addresses, the bodies in
// Windows-1252 as the bank decodes them, the pre-login notice shown once, the second factors, step 2 and
// the texts of its statuses, the change of password, the new SMS and the logoff. The peer reads every field
// with Python's cp1252 form decoding and accepts a login only when it reads what was typed.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "TestMain.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/ui/ZVNConnectionSheet.h"
#include "connectors/ZVNBankConnectors.h"
#include "connectors/finnova/ZVNConnectorFINNOVA.h"
#include "connectors/finnova/ZVNXMLParserFINNOVA.h"
#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "model/MyAccount.h"
#include "platform/HttpSession.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QUrlQuery>

namespace {

// The recording sheet: an alert that reports its closing keeps its closure until the test closes it.
class finlogin_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    // Set by showConnectorAlertThen and run by serverDisplay in place of the user. It is empty
    // until such an alert appears, and calling an empty std::function throws, so the test checks
    // it first.
    std::function<void()> closeAlert;
    bool downloadOnly = false;
    // The alert is recorded twice: in alerts, where alertTexts finds its wording, and in calls,
    // where its place among the pane changes can be checked. The entry carries the title after a
    // colon, a form waitForCall accepts.
    void showConnectorAlertThen(const QString& title, const QString& text,
                                std::function<void()> closed) override
    {
        alerts.append({title, text});
        calls << QStringLiteral("showConnectorAlertThen:") + title;
        // Kept, not run: running it here would let step 2 go at once, and serverDisplay could not
        // tell whether the connector waits for the user.
        closeAlert = std::move(closed);
    }
    // The password is recorded in clear so that changePassword can compare it. verifyNoSecretShown
    // looks at the alerts and the bank log, not at calls, so this entry does not trip it.
    void putNewPasswordInPasswordField(const QString& password) override
    {
        calls << QStringLiteral("putNewPasswordInPasswordField:") + password;
    }
    // A connection that only logs in: neither statements nor an upload follow the login.
    bool wantsAccountsBalances() const override { return false; }
    // With both answers false, a completed login leaves calls untouched, which is what secondStep
    // demands of its row with the right code.
    bool wantsPaymentsDataUpload() const override { return false; }
};

// A bank of the family with a short time-out for the silent-server rows; the e-documents' filing counted.
class finlogin_Bank : public ZVNConnectorFINNOVA
{
public:
    using ZVNConnectorFINNOVA::ZVNConnectorFINNOVA;
    // In seconds. timeoutInterval() reads the field whenever it is called, so a test can shorten
    // it after the connector is set up, as secondStep does once step 1 is through.
    double timeout = 10.0;
    // The tests take this count as the sign that the connection has ended: 1 after a logoff or an
    // accepted password change, and still 1 after a second logoff.
    int filings = 0;
    double timeoutInterval() const override { return timeout; }
    void finalizeEDocuments() override { ++filings; }
};

// A bank whose login wants its hardware key, at a path the test chooses.
class finlogin_KeyBank : public finlogin_Bank
{
public:
    using finlogin_Bank::finlogin_Bank;
    // Has to be set before authRequest(), which looks for the key there. hardwareKey points it
    // into a temporary folder where the file exists in one row and not in the other.
    QString keyPath;
    bool wantsDongle() const override { return true; }
    QString donglePath() const override { return keyPath; }
};

// Text that is not a JSON object yields an empty object without any error, so a slip in a row's
// JSON would run that row with the peer's default behaviour.
QJsonObject finlogin_settings(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// The login address answered by the peer's bank module with the settings, the function address by its
// logoff.
QJsonArray finlogin_routes(const QJsonObject& settings = {})
{
    // The settings go in first and the three route keys afterwards. Since insert() replaces an
    // existing key, no setting can move the route to another path or handler.
    QJsonObject login = settings;
    login.insert(QStringLiteral("path"), QStringLiteral("/authen/autologin.eval"));
    login.insert(QStringLiteral("method"), QStringLiteral("POST"));
    login.insert(QStringLiteral("handler"), QStringLiteral("finnova_login:login"));
    const QJsonObject logoff{
        {"path", "/ebanking/extInterface.file"}, {"method", "POST"}, {"handler", "finnova_login:logoff"}};
    // The order counts: newSMSAndLogoff takes the logoff route from index 1 and replaces it there.
    return {login, logoff};
}

// Builds the wording the user should read from the same localized text the application holds, with
// each "%@" replaced by the value. A change of translation therefore does not break the rows that
// use it.
QString finlogin_filled(const char* key, const QString& value)
{
    return localizedMiscString(QLatin1String(key)).replace(QLatin1String("%@"), value);
}

// Draws a small picture, writes it as PNG into memory and returns it as base64, so that it fits
// into the JSON settings. It gives the "optical" row a challenge that really decodes to an image.
QString finlogin_pngBase64()
{
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

// Each test hands its routes to the peer, builds a connector with connect(), starts it with
// authRequest() and waits in the event loop until the sheet records the expected pane. It then
// compares three records: the sheet's calls and alerts, the posts the peer received, and the bank
// log. Routes have to be set before authRequest(), because the first post follows from it.
class TestFINNOVALogin : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    zvtest::ConnectorsPeerRun run_;
    // The connector keeps a pointer to this object, so init() assigns a fresh value into it
    // instead of creating another sheet elsewhere.
    finlogin_Sheet sheet_;
    // Declared after the sheet and therefore destroyed before it, so the connector does not
    // outlive the object it points to.
    std::unique_ptr<finlogin_Bank> connector_;

    // Builds the connector the way the application would hand it over: bank, sheet, account, login
    // and password. The reference is good until the next connect() or cleanup(), as both destroy
    // the connector it names. The default password is the one the peer accepts when a row's
    // settings name no other.
    finlogin_Bank& connect(const QString& code, const QString& password = QStringLiteral("secret"),
                           bool downloadOnly = false)
    {
        // The code has to be one the table of banks knows, since the result is dereferenced at
        // once.
        connector_ = std::make_unique<finlogin_Bank>(*ZVNFINNOVABanks::bankForCode(code));
        connector_->setConnectorDelegatesManager(&sheet_);
        auto account = std::make_shared<MyAccount>();
        account->setMyIBAN(QStringLiteral("CH9300762011623852957"));
        // This number comes back as the VERTRAG field that firstBodies compares.
        account->setMyTelebankingContract(QStringLiteral("4711"));
        // The flag decides which pane follows a login confirmed on the bank's device;
        // serverDisplay runs both values.
        connector_->setupWithMyAccount(account, downloadOnly);
        connector_->setLoginID(QStringLiteral("4711"));
        connector_->setPassword(password);
        return *connector_;
    }

    // The FUNCTION of every post the peer received, in order.
    QStringList functions()
    {
        // A post without a FUNCTION field adds nothing. An ordinary login up to the SMS pane gives
        // GETPRELOGINTXT, LOGON_STEPONE, LOGON_STEPONE: step 1 goes once without the password and
        // once with it.
        QStringList names;
        for (const auto& request : peer_.requests()) {
            for (const auto& field : request.formFields()) {
                if (field.first == QLatin1String("FUNCTION"))
                    names << field.second;
            }
        }
        return names;
    }

    // The loop runs on after a match, so a later post replaces an earlier one; for LOGON_STEPONE
    // that is the post with the password. Without a match the result is a default request, whose
    // empty body makes the caller's comparison fail instead of reading something out of range.
    zvtest::RecordedRequest lastPostOf(const QString& function)
    {
        zvtest::RecordedRequest found;
        for (const auto& request : peer_.requests()) {
            if (request.formFields().contains({QStringLiteral("FUNCTION"), function}))
                found = request;
        }
        return found;
    }

    // Keeps the event loop turning until the call is recorded or 8 seconds are over, and returns
    // at once if it is already there. An entry matches when it equals the name or continues with a
    // colon, so "goPaneSecureWithChallenge" finds its entry with text, while "goPaneSecure" would
    // not match "goPaneSecureSMS". Pass the current size of calls as "from" when the same pane may
    // have been shown earlier.
    bool waitForCall(const QString& call, qsizetype from = 0)
    {
        return QTest::qWaitFor(
            [&] {
                // The size is read afresh on each poll, because the connector appends calls while
                // the event loop runs.
                for (qsizetype i = from; i < sheet_.calls.size(); ++i) {
                    if (sheet_.calls.at(i) == call || sheet_.calls.at(i).startsWith(call + QLatin1Char(':')))
                        return true;
                }
                return false;
            },
            8000);
    }

    // Titles and texts are joined so that one search covers both. The tests also print the result
    // when a check fails.
    QString alertTexts() const
    {
        QString texts;
        for (const auto& alert : sheet_.alerts)
            texts += alert.title + QLatin1Char('\n') + alert.text + QLatin1Char('\n');
        return texts;
    }

    // No secret of the session in what the user saw or the bank log kept.
    void verifyNoSecretShown(const QStringList& secrets)
    {
        for (const QString& secret : secrets) {
            // Every string contains the empty one, so an empty secret would fail the check. Rows
            // without a "sid" setting produce such a value through sidOf().
            if (secret.isEmpty())
                continue;
            // A failing QVERIFY2 marks the test as failed and returns from this helper; the
            // calling test then goes on with its next line.
            QVERIFY2(!alertTexts().contains(secret), qPrintable(secret + " in " + alertTexts()));
            QVERIFY2(!run_.logText().contains(secret), qPrintable(secret + " in the bank log"));
        }
    }

    // No secret of the session in any file the run wrote under its home, in either encoding it could take.
    static void verifyNoSecretUnderHome(const QStringList& secrets)
    {
        // Hidden files and subfolders are included, so preferences and logs the run left at any
        // depth are read too.
        QDirIterator files(zvtest::isolatedRoot(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            // Files above 4 MiB, and those that cannot be opened, are passed over.
            if (file.size() > 4 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            for (const QString& secret : secrets) {
                if (secret.isEmpty())
                    continue;
                // The two forms differ as soon as a letter is not ASCII: "ö" is the two bytes C3
                // B6 in UTF-8 and the single byte F6 in Latin-1. For a code made of digits both
                // searches are the same.
                QVERIFY2(!bytes.contains(secret.toUtf8()) && !bytes.contains(secret.toLatin1()),
                         qPrintable(secret + " in " + file.fileName()));
            }
        }
    }

    // The SID of the last step 2 answer, as the peer sent it (the answer is not recorded: the test asks for
    // it).
    static QString sidOf(const QJsonObject& settings)
    {
        return settings.value(QStringLiteral("sid")).toString();
    }

private slots:
    void initTestCase()
    {
        QStringList hosts;
        for (const ZVNFINNOVABank& bank : ZVNFINNOVABanks::banks()) {
            // Banks without a default host are left out, so no empty name is handed to startPeer.
            if (!bank.defaultHost.isEmpty())
                hosts << bank.defaultHost;
        }
        zvtest::ConnectorsPeerRun::startPeer(peer_, hosts);
    }

    void cleanupTestCase() { zvtest::ConnectorsPeerRun::leaveNetwork(); }

    // Qt Test runs this before every data row, not just once per test function, so no row sees the
    // calls, alerts or posts of the row before it.
    void init()
    {
        // A new object also drops a closeAlert left over from an earlier row, which clearing the
        // two lists would not do.
        sheet_ = finlogin_Sheet();
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        peer_.clearRequests();
    }

    // Runs after a failed test as well. The connector goes first, while the sheet it points to and
    // the bank log are still in use; the log is ended after that.
    void cleanup()
    {
        connector_.reset();
        run_.endLog();
    }

    // Both addresses hang under the base address after exactly one "/", whether the configured base ends
    // in "/" or not; the placeholder until one is configured.
    void addresses_data()
    {
        // An empty "configured" means that no address is saved, so the first row sees the built-in
        // placeholder. That works as long as no earlier row leaves its file behind.
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("base");
        QTest::newRow("placeholder") << ""
                                     << "https://bcf.ebanking.invalid/";
        QTest::newRow("path with slash") << "https://ebanking.bank.test/fin/"
                                         << "https://ebanking.bank.test/fin/";
        QTest::newRow("path without slash") << "https://ebanking.bank.test/fin"
                                            << "https://ebanking.bank.test/fin/";
        // A base without any path gets its "/" as well, so the paths do not run into the port
        // number.
        QTest::newRow("host and port") << "https://ebanking.bank.test:8443"
                                       << "https://ebanking.bank.test:8443/";
    }
    void addresses()
    {
        QFETCH(QString, configured);
        QFETCH(QString, base);
        if (!configured.isEmpty()) {
            // The address is stored in the file the application itself reads, and before
            // connect(), so that the connector finds it when asked for its addresses.
            ServiceHosts hosts;
            QString error;
            QVERIFY2(hosts.setAddress(ZVNConnector::serviceHostsKeyForBank(QStringLiteral("BCF")),
                                      QUrl(configured), &error),
                     qPrintable(error));
            QVERIFY2(hosts.save(&error), qPrintable(error));
        }
        finlogin_Bank& connector = connect(QStringLiteral("BCF"));
        // Both addresses are fetched while the saved file is still there.
        const QString login = connector.loginURLString();
        const QString function = connector.functionURLString();
        // Removed before the comparisons, because a failing QCOMPARE returns from the function at
        // once and would leave the address behind for the tests that follow.
        QFile::remove(ServiceHosts::filePath());
        QCOMPARE(login, base + QStringLiteral("authen/autologin.eval"));
        QCOMPARE(function, base + QStringLiteral("ebanking/extInterface.file"));
    }

    // The first two posts, byte for byte: the function, the bank's identifier, the interface language word
    // and the contract, in that order, as a plain form in the platform's code page.
    void firstBodies_data()
    {
        // "head" is the part the three posts share after their FUNCTION field. The identifier sent
        // to the bank need not be the application's own code: BCF is sent as FRKB and BCJ as BCJU,
        // while CBO and GRKB go out unchanged.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("interface");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("BCF English") << "BCF"
                                     << "en" << QByteArray("BANK=FRKB&LANGUAGE=english");
        QTest::newRow("BCJ Italian") << "BCJ"
                                     << "it" << QByteArray("BANK=BCJU&LANGUAGE=italian");
        QTest::newRow("CLIENTIS French") << "CBO"
                                         << "fr" << QByteArray("BANK=CBO&LANGUAGE=french");
        QTest::newRow("GRKB German") << "GRKB"
                                     << "de" << QByteArray("BANK=GRKB&LANGUAGE=german");
    }
    void firstBodies()
    {
        QFETCH(QString, code);
        QFETCH(QString, interface);
        QFETCH(QByteArray, head);
        // The test run's own language is kept here and put back below, since the environment
        // belongs to the whole process.
        const QByteArray forced = qgetenv("ZOLVAN_LANGUAGE");
        qputenv("ZOLVAN_LANGUAGE", interface.toLatin1());
        QVERIFY(peer_.setRoutes(finlogin_routes()));
        connect(code).authRequest();
        // The result is stored instead of being checked on the spot: a failing check would return
        // before the language is restored. The language has to stay in place until the wait is
        // over, since each of the posts carries its word.
        const bool reached = waitForCall(QStringLiteral("goPaneSecureSMS"));
        qputenv("ZOLVAN_LANGUAGE", forced);
        QVERIFY2(reached, qPrintable(sheet_.calls.join(" | ")));
        const auto requests = peer_.requests();
        // Checked before the entries are read by index. The three posts are the question for a
        // notice, step 1 with the contract alone, and step 1 again with the password.
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests.at(0).body, "FUNCTION=GETPRELOGINTXT&" + head);
        QCOMPARE(requests.at(1).body, "FUNCTION=LOGON_STEPONE&" + head + "&VERTRAG=4711");
        QCOMPARE(requests.at(2).body, "FUNCTION=LOGON_STEPONE&" + head + "&VERTRAG=4711&PASSWORT=secret");
        for (const auto& request : requests) {
            QCOMPARE(request.path, QByteArray("/authen/autologin.eval"));
            // Compared as a whole, so an added charset parameter would fail the test too.
            QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        }
    }

    // Passwords reach the bank as typed: the bank decodes the body with the cp1252 form decoding and lets
    // the login on only when it reads the password it expects.
    void passwordsAsTyped_data()
    {
        QTest::addColumn<QString>("password");
        // In the platform's code page "ü" is one byte and travels as %FC. Sent as UTF-8 it would
        // be %C3%BC, which the bank would read as two other characters.
        QTest::newRow("umlauts") << QString::fromUtf8("Grüezi-Bäri-Öl");
        // Left unescaped, this password would break into several form fields and the bank would
        // see a second VERTRAG.
        QTest::newRow("ampersand and equals") << "a&PASSWORT=b&VERTRAG=1";
        // A form decoder turns "+" into a blank and "%25" into "%", so both signs need escaping:
        // this password has to travel as 100%25%2B2B%2525%2B to come out as it was typed.
        QTest::newRow("plus and percent") << "100%+2B%25+";
        QTest::newRow("blank, hash, question") << "two words #1 ?x";
        // "€" and "‰" exist in Windows-1252 (bytes 80 and 89) but not in Latin-1, so an encoder
        // for Latin-1 would lose them.
        QTest::newRow("code page characters") << QString::fromUtf8("€uro‰ß¿ÿ");
    }
    void passwordsAsTyped()
    {
        QFETCH(QString, password);
        QJsonObject settings;
        // The peer expects exactly the typed password, so reaching the SMS pane proves that it
        // decoded the same characters.
        settings.insert("password", password);
        QVERIFY(peer_.setRoutes(finlogin_routes(settings)));
        connect(QStringLiteral("CBO"), password).authRequest();
        QVERIFY2(waitForCall(QStringLiteral("goPaneSecureSMS")), qPrintable(alertTexts()));
        // Nothing but the unreserved characters and escapes travels.
        const QByteArray body = lastPostOf(QStringLiteral("LOGON_STEPONE")).body;
        // "&" and "=" are allowed as separators and "%" as the start of an escape. "+" is not in
        // the set, so a blank has to travel as %20.
        for (char c : body)
            QVERIFY2(QByteArray("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~%&=")
                         .contains(c),
                     body);
        verifyNoSecretShown({password});
    }

    // A character the code page lacks refuses the step with a message: nothing of it is sent, and the
    // pane the user typed it on comes back.
    void unencodableSendsNothing_data()
    {
        // The password rows leave "pane" empty because their branch of the test names the pane
        // itself.
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pane");
        QTest::newRow("Cyrillic password") << "LOGON_STEPONE" << QString::fromUtf8("пароль") << "";
        // A character beyond the basic plane takes two UTF-16 units in a QString, which the check
        // for encodable characters has to cope with.
        QTest::newRow("emoji password") << "LOGON_STEPONE" << QString::fromUtf8("abc\U0001F600") << "";
        QTest::newRow("code") << "LOGON_STEPTWO" << QString::fromUtf8("12Ω56") << "goPaneLoginAndPassword";
        QTest::newRow("new password")
            << "CHANGEPW" << QString::fromUtf8("neu→alt") << "refreshPaneNewPassword";
    }
    void unencodableSendsNothing()
    {
        QFETCH(QString, step);
        QFETCH(QString, typed);
        QFETCH(QString, pane);
        // I0001 as the answer to step 2 opens the new-password pane, which the CHANGEPW row needs.
        // The other rows stop before step 2 is sent, so the setting does not touch them.
        QVERIFY(peer_.setRoutes(finlogin_routes(finlogin_settings(R"({"step2Status": "I0001"})"))));
        // In the password rows the typed text is the password itself. The other rows log in with
        // the default one, so that they reach the step under test.
        const bool inPassword = step == QLatin1String("LOGON_STEPONE");
        finlogin_Bank& connector =
            connect(QStringLiteral("MB"), inPassword ? typed : QStringLiteral("secret"));
        connector.authRequest();
        if (inPassword) {
            QVERIFY(waitForCall(QStringLiteral("refreshPaneLoginAndPassword")));
            // Step 1 without the password went; the one with it did not.
            QCOMPARE(functions(), (QStringList{"GETPRELOGINTXT", "LOGON_STEPONE"}));
        } else {
            QVERIFY(waitForCall(QStringLiteral("goPaneSecureSMS")));
            // The CHANGEPW row needs a code the peer accepts, otherwise step 2 would be refused
            // and the new password could not be entered.
            connector.setSecure(step == QLatin1String("LOGON_STEPTWO") ? typed : QStringLiteral("123456"));
            connector.login();
            if (step == QLatin1String("CHANGEPW")) {
                QVERIFY(waitForCall(QStringLiteral("goPaneNewPassword")));
                connector.changePasswordRequestWithPassword(typed);
            }
            QVERIFY2(waitForCall(pane), qPrintable(sheet_.calls.join(" | ")));
            // Gives a post that was queued all the same the chance to leave before the list is
            // checked.
            QCoreApplication::processEvents();
            QVERIFY(!functions().contains(step));
        }
        QVERIFY2(alertTexts().contains(localizedMiscString(QStringLiteral("finnovaUnencodableCharacter"))),
                 qPrintable(alertTexts()));
        verifyNoSecretShown({typed});
    }

    // A new notice stops the login once and is remembered in the preferences file, so that neither this
    // run nor a later one shows it again; the next login goes through.
    void noticeShownOnce()
    {
        // Markup, an ampersand and an umlaut in one text show that the notice is passed on
        // unaltered.
        const QString text = QStringLiteral("<b>Wartung</b> am Sonntag & Montag: Zahlungen verzögert");
        QJsonObject settings;
        settings.insert("notice", QJsonObject{{"number", "4711017"}, {"text", text}});
        QVERIFY(peer_.setRoutes(finlogin_routes(settings)));
        connect(QStringLiteral("GRKB")).authRequest();
        QVERIFY(waitForCall(QStringLiteral("displayInfo")));
        // Comparing the whole filtered list checks the text and also that the notice was shown a
        // single time.
        QCOMPARE(sheet_.calls.filter(QStringLiteral("displayInfo")),
                 QStringList{QStringLiteral("displayInfo:") + text});
        // Lets pending events run, so that a step 1 sent in spite of the notice would appear among
        // the posts.
        QCoreApplication::processEvents();
        QCOMPARE(functions(), QStringList{"GETPRELOGINTXT"});

        // A later run reads the preferences file afresh: the number is there, under the bank's key.
        ZVNAppsPreferences later(QFileInfo(ZVNAppsPreferences::preferencesURL()).path());
        later.loadPreferences();
        // The number arrives as text in the bank's answer and is stored as an integer.
        QVERIFY(later.infosNumbersForKey(QStringLiteral("ZVNGKBInfoNumbersUDKey")).contains(4711017));

        // The peer keeps its routes and goes on offering the same notice. When it stays hidden in
        // the second login, that is due to the remembered number and not to a changed answer.
        peer_.clearRequests();
        sheet_ = finlogin_Sheet();
        connect(QStringLiteral("GRKB")).authRequest();
        QVERIFY(waitForCall(QStringLiteral("goPaneSecureSMS")));
        QCOMPARE(functions(), (QStringList{"GETPRELOGINTXT", "LOGON_STEPONE", "LOGON_STEPONE"}));
        QVERIFY(!sheet_.called(QStringLiteral("displayInfo")));
    }

    // The other answers to the notice request never stop the login.
    void noticeAnswers_data()
    {
        // "posts" is the complete sequence expected and "shown" a complete entry of calls. An
        // empty "shown" is skipped, and an empty "alertHolds" is contained in any text, so neither
        // asks for anything in its row.
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("changingPassword");
        QTest::addColumn<QStringList>("posts");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("alertHolds");
        QTest::addColumn<bool>("emptyAnswer");
        const QStringList full = {"GETPRELOGINTXT", "LOGON_STEPONE", "LOGON_STEPONE"};
        // The refusing status outweighs the notice sent along with it: nothing is shown and the
        // login goes on.
        QTest::newRow("refused")
            << finlogin_settings(R"({"noticeStatus": "E0000", "notice": {"number": "99", "text": "x"}})")
            << false << full << ""
            << "" << false;
        // Without a number there is nothing to remember the notice by. It goes through
        // displayMessage instead of displayInfo, and the login is not held up.
        QTest::newRow("no number") << finlogin_settings(R"({"notice": {"text": "Neue Gebühren"}})") << false
                                   << full << QString::fromUtf8("displayMessage:Neue Gebühren") << ""
                                   << false;
        // The peer keeps quiet for 2 seconds while the connector gives up after 0.5. The user is
        // told, and step 1 follows nevertheless.
        QTest::newRow("silence") << finlogin_settings(R"({"silentOn": "GETPRELOGINTXT", "silentSeconds": 2})")
                                 << false << full
                                 << QStringLiteral("showConnectorAlert:") + localizedAlertString("55a")
                                 << localizedMiscString("finnovaNoAnswer") << false;
        // Two posts instead of three: the notice is not even asked for when the user wants to
        // change the password.
        QTest::newRow("password change skips it")
            << finlogin_settings(R"({"notice": {"number": "5", "text": "x"}})") << true
            << QStringList{"LOGON_STEPONE", "LOGON_STEPONE"} << ""
            << "" << false;
        // An answer without bytes sends the password at once.
        QTest::newRow("empty answer")
            << QJsonObject() << false << QStringList{"GETPRELOGINTXT", "LOGON_STEPONE"}
            << QStringLiteral("showConnectorAlert:") + localizedAlertString("74a")
            << localizedAlertString("74b") << true;
    }
    void noticeAnswers()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, changingPassword);
        QFETCH(QStringList, posts);
        QFETCH(QString, shown);
        QFETCH(QString, alertHolds);
        QFETCH(bool, emptyAnswer);
        QJsonArray routes = finlogin_routes(settings);
        // Placed ahead of the login route, which has the same path, and limited to one use. The
        // first post thus gets the empty body, and step 1 reaches the bank module again.
        if (emptyAnswer)
            routes.prepend(QJsonObject{{"path", "/authen/autologin.eval"}, {"body", ""}, {"times", 1}});
        QVERIFY(peer_.setRoutes(routes));
        finlogin_Bank& connector = connect(QStringLiteral("MB"));
        // Only the silent bank's row waits for the time-out; the others must not meet it on a loaded machine.
        connector.timeout = QLatin1String(QTest::currentDataTag()) == QLatin1String("silence") ? 0.5 : 10.0;
        // Has to come before authRequest(), which decides from it whether to ask for a notice
        // first.
        connector.setWantsPasswordChanged(changingPassword);
        connector.authRequest();
        QVERIFY2(waitForCall(QStringLiteral("goPaneSecureSMS")), qPrintable(sheet_.calls.join(" | ")));
        QCOMPARE(functions(), posts);
        // Looks at the last step 1, the one that carries the password, whether one or two such
        // posts were sent.
        QVERIFY(lastPostOf(QStringLiteral("LOGON_STEPONE")).body.contains("&PASSWORT=secret"));
        QVERIFY(!sheet_.called(QStringLiteral("displayInfo")));
        if (!shown.isEmpty())
            QVERIFY2(sheet_.calls.contains(shown), qPrintable(sheet_.calls.join(" | ")));
        QVERIFY2(alertTexts().contains(alertHolds), qPrintable(alertTexts()));
    }

    // Step 1's answer and the second factor it names: the pane, its text, or the refusal with its message.
    void secondFactor_data()
    {
        // "call" is the whole entry expected last, text included. An empty "alertHolds" here means
        // that no alert at all may appear, which is stricter than in noticeAnswers. "stepOnePosts"
        // is 2 when the password is sent in a second post.
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("alertHolds");
        QTest::addColumn<int>("stepOnePosts");
        QTest::newRow("grid card") << finlogin_settings(R"({"token": "GRIDCARD", "stlpos": "C7"})")
                                   << "goPaneSecureWithChallenge:" +
                                          finlogin_filled("authentificationChallengeMessage2", "C7")
                                   << "" << 2;
        // Without a position the user could not tell which field of the card to read, so the login
        // is refused instead of opening a pane with a gap in its text.
        QTest::newRow("grid card without position")
            << finlogin_settings(R"({"token": "GRIDCARD"})") << "refreshPaneLoginAndPassword"
            << localizedMiscString("FINNOVACouldNotReadGridCard") << 2;
        // The bank's own blanks are dropped and one is put after each pair: "1234 5678" becomes
        // "12345678" and then "12 34 56 78 ", with a blank at the end.
        QTest::newRow("challenge of eight")
            << finlogin_settings(R"({"token": "CHALLENGE_RESPONSE", "challenge": "1234 5678"})")
            << "goPaneSecureWithChallenge:" +
                   finlogin_filled("authentificationChallengeMessage6", "12 34 56 78 ")
            << "" << 2;
        // "98 765" becomes "98765" and then "98 76 5". The single digit left over gets no blank
        // after it.
        QTest::newRow("challenge of five")
            << finlogin_settings(R"({"token": "CHALLENGE_RESPONSE", "challenge": "98 765"})")
            << "goPaneSecureWithChallenge:" + finlogin_filled("authentificationChallengeMessage6", "98 76 5")
            << "" << 2;
        // The challenge for a key file is passed on untouched; dropping its blank or forming pairs
        // would make it a different text.
        QTest::newRow("key file") << finlogin_settings(R"({"token": "KEYFILE", "challenge": "K 0042"})")
                                  << "goPaneSecureKeyFileWithChallenge:K 0042"
                                  << "" << 2;
        QTest::newRow("SMS") << finlogin_settings(R"({"token": "M_TAN"})") << "goPaneSecureSMS"
                             << "" << 2;
        // Put together outside the row because the picture is drawn at run time and cannot stand
        // in the JSON literal.
        QJsonObject optical = finlogin_settings(R"({"token": "OPTICAL_CHALLENGE"})");
        optical.insert("challenge", finlogin_pngBase64());
        QTest::newRow("optical") << optical << "goPaneSecureQRCodeWithImage"
                                 << "" << 2;
        QTest::newRow("optical unreadable")
            << finlogin_settings(R"({"token": "OPTICAL_CHALLENGE", "challenge": "bm8gaW1hZ2U="})")
            << "refreshPaneLoginAndPassword" << localizedMiscString("FINNOVACouldNotReadOpticalChallenge")
            << 2;
        QTest::newRow("OTP") << finlogin_settings(R"({"token": "OTP"})") << "goPaneSecureOTP"
                             << "" << 2;
        // OTP and OAUTH lead to the same pane.
        QTest::newRow("OAUTH") << finlogin_settings(R"({"token": "OAUTH"})") << "goPaneSecureOTP"
                               << "" << 2;
        QTest::newRow("unknown kind")
            << finlogin_settings(R"({"token": "FIDO2"})") << "refreshPaneLoginAndPassword"
            << localizedMiscString("FINNOVAUnknownSecurityToken") << 2;
        // An empty kind is treated like an unknown one: a message and a return to the login pane.
        QTest::newRow("no kind") << finlogin_settings(R"({"token": ""})") << "refreshPaneLoginAndPassword"
                                 << localizedMiscString("FINNOVAUnknownSecurityToken") << 2;
        // The first step 1 already gets the second factor as its answer, so the second post with
        // the password is left out.
        QTest::newRow("password not needed")
            << finlogin_settings(R"({"pwdNeeded": false})") << "goPaneSecureSMS"
            << "" << 1;
        QTest::newRow("new password demanded")
            << finlogin_settings(R"({"step1Status": "I0001"})") << "goPaneNewPassword"
            << "" << 2;
        // The peer expects a password other than the one typed, so the message has to come from
        // the bank's own answer.
        QTest::newRow("refused") << finlogin_settings(R"({"password": "other"})")
                                 << "refreshPaneLoginAndPassword"
                                 << "Vertrag oder Passwort falsch" << 2;
    }
    void secondFactor()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, call);
        QFETCH(QString, alertHolds);
        QFETCH(int, stepOnePosts);
        QVERIFY(peer_.setRoutes(finlogin_routes(settings)));
        connect(QStringLiteral("BCF")).authRequest();
        // Waits for the name alone, the part before the first colon, and compares the full entry
        // afterwards. A wrong text then fails at once with both versions printed instead of
        // running into the time limit.
        QVERIFY2(waitForCall(call.section(QLatin1Char(':'), 0, 0)), qPrintable(sheet_.calls.join(" | ")));
        QCOMPARE(sheet_.calls.last(), call);
        QCOMPARE(functions().count(QStringLiteral("LOGON_STEPONE")), stepOnePosts);
        if (alertHolds.isEmpty()) {
            QVERIFY2(sheet_.alerts.isEmpty(), qPrintable(alertTexts()));
        } else {
            QVERIFY2(alertTexts().contains(alertHolds), qPrintable(alertTexts()));
            // Every row with an alert also expects an entry of this type in the bank log. It is
            // waited for, as it need not be there at the moment the pane changes.
            QTRY_VERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType2"))));
        }
        verifyNoSecretShown({QStringLiteral("secret")});
    }

    // Step 2's answer: the login completes, or its status gives its message and the login pane.
    void secondStep_data()
    {
        // An empty "call" stands for a login that completes. "alertLacks" holds what must not
        // reach the user, such as the raw name of a localization key or escapes left undecoded.
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("alertHolds");
        QTest::addColumn<QStringList>("alertLacks");
        QTest::newRow("right code") << finlogin_settings(R"({"sid": "S1D-77aa99"})") << "123456"
                                    << "" << QStringList() << QStringList();
        // This status has its own text in the application. The lacking texts make sure that
        // neither the key's name nor the general fallback appears in its place.
        QTest::newRow("general code E9998")
            << finlogin_settings(R"({"step2Status": "E9998", "sid": "S1D-e9998"})") << "123456"
            << "goPaneLoginAndPassword" << QStringList{localizedMiscString("FINNOVA_error_0_E9998")}
            << QStringList{"FINNOVA_error", "Zolvan unknown FINNOVA error"};
        // "+" is a blank, "%2C" a comma and "%FC" the "ü" of the code page, so the user reads a
        // plain sentence.
        QTest::newRow("form-encoded bank text")
            << finlogin_settings(
                   R"({"step2Status": "E0005", "errMsg": "Konto+gesperrt%2C+bitte+Gr%FCezi+sagen"})")
            << "123456"
            << "goPaneLoginAndPassword"
            << QStringList{QString::fromUtf8("Konto gesperrt, bitte Grüezi sagen")}
            << QStringList{"%2C", "+"};
        // Must not be decoded: that would turn "1+1" into "1 1". The tags stay visible as
        // characters.
        QTest::newRow("bank text as it stands")
            << finlogin_settings(R"({"step2Status": "E0005", "errMsg": "1+1 <b>gesperrt</b> 100%"})")
            << "123456"
            << "goPaneLoginAndPassword" << QStringList{"1+1 <b>gesperrt</b> 100%"} << QStringList();
        // The bank repeats the session identifier in its message. The words around it have to
        // survive, while the identifier itself must be gone from alert and log; the check with
        // sidOf() at the end sees to that.
        QTest::newRow("bank text naming the session")
            << finlogin_settings(
                   R"({"step2Status": "E0005", "errMsg": "Sitzung S1D-e0005 gesperrt", "sid": "S1D-e0005"})")
            << "123456"
            << "goPaneLoginAndPassword" << QStringList{"Sitzung", "gesperrt"} << QStringList();
        // With neither a localized text nor one from the bank, the fixed fallback is shown and the
        // name of the missing key is not.
        QTest::newRow("no text at all")
            << finlogin_settings(R"({"step2Status": "E4242"})") << "123456"
            << "goPaneLoginAndPassword" << QStringList{"Zolvan unknown FINNOVA error"}
            << QStringList{"FINNOVA_error"};
        QTest::newRow("wrong code") << QJsonObject() << "654321"
                                    << "goPaneLoginAndPassword" << QStringList{"Code falsch"}
                                    << QStringList();
        QTest::newRow("new password demanded") << finlogin_settings(R"({"step2Status": "I0001"})") << "123456"
                                               << "goPaneNewPassword" << QStringList() << QStringList();
        QTest::newRow("silence") << finlogin_settings(R"({"silentOn": "LOGON_STEPTWO", "silentSeconds": 2})")
                                 << "123456"
                                 << "goPaneLoginAndPassword"
                                 << QStringList{localizedMiscString("finnovaNoAnswer")} << QStringList();
    }
    void secondStep()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, code);
        QFETCH(QString, call);
        QFETCH(QStringList, alertHolds);
        QFETCH(QStringList, alertLacks);
        QVERIFY(peer_.setRoutes(finlogin_routes(settings)));
        finlogin_Bank& connector = connect(QStringLiteral("BCN"));
        connector.authRequest();
        QVERIFY(waitForCall(QStringLiteral("goPaneSecureSMS")));
        // Only the silent bank's row waits for the time-out; the others must not meet it on a loaded machine.
        connector.timeout = QLatin1String(QTest::currentDataTag()) == QLatin1String("silence") ? 0.5 : 10.0;
        // Counted before step 2, so that a pane shown on the way here cannot satisfy the wait
        // below.
        const qsizetype before = sheet_.calls.size();
        // Has to precede login(), which sends the code as SECURID.
        connector.setSecure(code);
        connector.login();
        if (call.isEmpty()) {
            // A completed login makes no further call on this sheet, so its entry in the bank log
            // is the one event to wait for.
            QTRY_VERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
            QCOMPARE(sheet_.calls.mid(before), QStringList());
        } else {
            QVERIFY2(waitForCall(call, before), qPrintable(sheet_.calls.join(" | ")));
            QVERIFY(!run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
        }
        // The exact body shows that neither contract nor password is repeated in step 2, and that
        // no CHANGEPW flag is sent unless a change was asked for. The language comes from the
        // connector because this test does not fix the interface language.
        QCOMPARE(lastPostOf(QStringLiteral("LOGON_STEPTWO")).body,
                 "FUNCTION=LOGON_STEPTWO&BANK=BCN&LANGUAGE=" + connector.language().toLatin1() +
                     "&SECURID=" + code.toLatin1());
        for (const QString& text : alertHolds)
            QVERIFY2(alertTexts().contains(text), qPrintable(text + " not in " + alertTexts()));
        for (const QString& text : alertLacks)
            QVERIFY2(!alertTexts().contains(text), qPrintable(text + " in " + alertTexts()));
        if (!alertHolds.isEmpty())
            QTRY_VERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType2"))));
        verifyNoSecretShown({QStringLiteral("secret"), code, sidOf(settings)});
        verifyNoSecretUnderHome({code, sidOf(settings)});
    }

    // The bank shows the login on its own device: the sheet moves on, an alert asks the user to confirm
    // there, and step 2 goes (without a code) only once that alert is closed.
    void serverDisplay_data()
    {
        QTest::addColumn<bool>("downloadOnly");
        QTest::addColumn<QString>("pane");
        QTest::newRow("upload") << false << "goPaneAccountsBalancesBeforeUpload";
        QTest::newRow("download only") << true << "goPaneBalancesDownloadResult";
    }
    void serverDisplay()
    {
        QFETCH(bool, downloadOnly);
        QFETCH(QString, pane);
        QVERIFY(peer_.setRoutes(finlogin_routes(finlogin_settings(
            R"({"token": "SERVER_DISPLAY", "infoMsg": "Bitte am Gerät bestätigen", "sid": "S1D-srv"})"))));
        finlogin_Bank& connector = connect(QStringLiteral("BCN"), QStringLiteral("secret"), downloadOnly);
        connector.authRequest();
        QVERIFY(waitForCall(QStringLiteral("showConnectorAlertThen")));
        // The last two calls in order: the pane has to change before the alert opens over it.
        QCOMPARE(sheet_.calls.mid(sheet_.calls.size() - 2),
                 (QStringList{pane, QStringLiteral("showConnectorAlertThen:BCN-NETKEY")}));
        QCOMPARE(sheet_.alerts.last().text, QString::fromUtf8("Bitte am Gerät bestätigen"));
        // A short wait with the event loop running, so that a step 2 sent too early would have
        // reached the peer before the check.
        QTest::qWait(100);
        QVERIFY(!functions().contains(QStringLiteral("LOGON_STEPTWO")));
        QVERIFY(sheet_.closeAlert);
        sheet_.closeAlert();
        QTRY_VERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType1"))));
        // Compared whole to show that the SECURID field is missing altogether, not sent empty.
        QCOMPARE(lastPostOf(QStringLiteral("LOGON_STEPTWO")).body,
                 "FUNCTION=LOGON_STEPTWO&BANK=BCN&LANGUAGE=" + connector.language().toLatin1());
        verifyNoSecretShown({QStringLiteral("secret"), QStringLiteral("S1D-srv")});
    }

    // The change of password: step 2 carries the flag, I0001 opens the new-password pane, and the answer
    // to CHANGEPW decides where the user goes and what they read. The bank checks the new password as it
    // decodes it.
    void changePassword_data()
    {
        // "calls" lists beginnings of entries that have to appear in this order; other calls may
        // lie between them. The last one is also what the test waits for, so it has to be the
        // final call of its sequence.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("errMsg");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("alertHolds");
        // Holds characters of the code page and the signs with a meaning in a form, so the peer
        // accepts it only if it was encoded correctly. The test function repeats the same literal,
        // and the two have to stay equal.
        const QString fresh = QString::fromUtf8("Neu€Passwört&=+%");
        // After success the new password is put into the field of the login pane, so that the next
        // login starts with it instead of the old one.
        QTest::newRow("accepted") << "I0000"
                                  << ""
                                  << QStringList{"displayErrorMessageWithTitle:" +
                                                     localizedAlertString("539a"),
                                                 "goPaneLoginAndPassword",
                                                 "putNewPasswordInPasswordField:" + fresh,
                                                 "refreshPaneLoginAndPassword"}
                                  << localizedAlertString("539b");
        // This status sends the user back to the login pane. The application's text comes first
        // and the bank's reason on the line below.
        QTest::newRow("E0001") << "E0001"
                               << "zu kurz"
                               << QStringList{"showConnectorAlert", "goPaneLoginAndPassword",
                                              "refreshPaneLoginAndPassword"}
                               << localizedMiscString("FINNOVA_error_3_E0001") + "\nzu kurz";
        // An answer without a status is handled like E0001: the message, then the login pane
        // instead of another attempt.
        QTest::newRow("no status") << ""
                                   << ""
                                   << QStringList{"showConnectorAlert", "goPaneLoginAndPassword",
                                                  "refreshPaneLoginAndPassword"}
                                   << localizedMiscString("FINNOVANoStatusFound");
        // Other refusals keep the user on the new-password pane, ready for another choice.
        QTest::newRow("other status")
            << "E0002"
            << "schon verwendet" << QStringList{"showConnectorAlert", "refreshPaneNewPassword"}
            << "schon verwendet";
        QTest::newRow("general status") << "E9996"
                                        << "" << QStringList{"showConnectorAlert", "refreshPaneNewPassword"}
                                        << localizedMiscString("FINNOVA_error_0_E9996");
    }
    void changePassword()
    {
        QFETCH(QString, status);
        QFETCH(QString, errMsg);
        QFETCH(QStringList, calls);
        QFETCH(QString, alertHolds);
        const QString fresh = QString::fromUtf8("Neu€Passwört&=+%");
        QJsonObject settings{{"step2Status", "I0001"}, {"changeStatus", status}, {"newPassword", fresh}};
        // Rows without a bank text leave the setting out instead of sending an empty one.
        if (!errMsg.isEmpty())
            settings.insert("errMsg", errMsg);
        QVERIFY(peer_.setRoutes(finlogin_routes(settings)));
        finlogin_Bank& connector = connect(QStringLiteral("MB"));
        QVERIFY(connector.enablesPasswordChange());
        // The flag makes step 2 carry CHANGEPW=true, which is checked below from the end of the
        // body.
        connector.setWantsPasswordChanged(true);
        connector.authRequest();
        QVERIFY(waitForCall(QStringLiteral("goPaneSecureSMS")));
        connector.setSecure(QStringLiteral("123456"));
        connector.login();
        QVERIFY(waitForCall(QStringLiteral("goPaneNewPassword")));
        QVERIFY(lastPostOf(QStringLiteral("LOGON_STEPTWO")).body.endsWith("&SECURID=123456&CHANGEPW=true"));
        const qsizetype before = sheet_.calls.size();
        connector.changePasswordRequestWithPassword(fresh);
        QVERIFY2(waitForCall(calls.last(), before), qPrintable(sheet_.calls.join(" | ")));
        // The index just moves forward, so the order is checked as well as the presence. With
        // calls A, X, B and the expected A, B it stops at 0, steps over X and stops at 2; with B,
        // A it would run to the end while looking for B and fail.
        qsizetype next = before;
        for (const QString& call : calls) {
            while (next < sheet_.calls.size() && !sheet_.calls.at(next).startsWith(call))
                ++next;
            QVERIFY2(next < sheet_.calls.size(),
                     qPrintable(call + " in " + sheet_.calls.mid(before).join(" | ")));
            ++next;
        }
        QVERIFY2(alertTexts().contains(alertHolds), qPrintable(alertTexts()));
        if (status == QLatin1String("I0000")) {
            // The old session ends at the bank, and the connection's end follows.
            QTRY_COMPARE(connector.filings, 1);
            QVERIFY(functions().contains(QStringLiteral("LOGOFF")));
            // The flag has to be cleared, or the next login would ask for a change of password
            // again.
            QVERIFY(!connector.wantsPasswordChanged());
        }
        // The new password does stand in the sheet's calls, where it belongs in the password
        // field. It must not turn up in an alert, the log or a file.
        verifyNoSecretShown({QStringLiteral("secret"), fresh, QStringLiteral("123456")});
        verifyNoSecretUnderHome({fresh});
    }

    // A new SMS is asked for at the login address; the logoff at the function address ends the connection
    // however the bank answers it, once.
    void newSMSAndLogoff_data()
    {
        // Each row replaces the logoff route alone; the login before it is the same.
        QTest::addColumn<QJsonObject>("logoff");
        QTest::newRow("answered") << finlogin_routes().at(1).toObject();
        QTest::newRow("connection dropped")
            << QJsonObject{{"path", "/ebanking/extInterface.file"}, {"drop", true}};
        QTest::newRow("error page") << QJsonObject{{"path", "/ebanking/extInterface.file"}, {"status", 500}};
    }
    void newSMSAndLogoff()
    {
        QFETCH(QJsonObject, logoff);
        QJsonArray routes = finlogin_routes();
        // Index 1 is the logoff route in the list finlogin_routes() returns.
        routes.replace(1, logoff);
        QVERIFY(peer_.setRoutes(routes));
        finlogin_Bank& connector = connect(QStringLiteral("EKA"));
        connector.authRequest();
        QVERIFY(waitForCall(QStringLiteral("goPaneSecureSMS")));
        connector.resendSMSRequest();
        QTRY_VERIFY(functions().contains(QStringLiteral("RESEND_SMS")));
        // Its path tells the two addresses apart: this post belongs to the login address, while
        // the logoff below goes to the function address.
        QCOMPARE(lastPostOf(QStringLiteral("RESEND_SMS")).path, QByteArray("/authen/autologin.eval"));
        connector.logoff();
        // The filing count and the closed session together show the end of the connection, in the
        // rows with a failed answer too.
        QTRY_COMPARE(connector.filings, 1);
        QTRY_VERIFY(!connector.hasUrlSession());
        const auto last = peer_.requests().last();
        QCOMPARE(last.path, QByteArray("/ebanking/extInterface.file"));
        // Compared up to the bank's identifier, because the language that follows depends on the
        // interface.
        QVERIFY(last.body.startsWith("FUNCTION=LOGOFF&BANK=EKA&"));
        // The second logoff finds the connection already ended: it must neither send another post
        // nor file the e-documents again.
        const qsizetype sent = peer_.requests().size();
        connector.logoff();
        QCoreApplication::processEvents();
        QCOMPARE(peer_.requests().size(), sent);
        QCOMPARE(connector.filings, 1);
    }

    // What the bank writes reaches the application's connection window as it stands: the notice on the
    // information pane and a refusal's text in the alert, never read as markup.
    void bankTextsInTheWindow_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("text");
        const QString markup = QStringLiteral("<b>Neu</b> & <a href=\"https://elsewhere.example/\">hier</a>");
        QJsonObject notice;
        notice.insert("notice", QJsonObject{{"number", "8800001"}, {"text", markup}});
        QTest::newRow("notice") << notice << markup;
        // The refused notice request keeps the notice out of the way, so that the bank's text
        // comes up in the alert that answers step 1.
        QJsonObject refusal{{"noticeStatus", "E0000"}, {"step1Status", "E0009"}, {"errMsg", markup}};
        QTest::newRow("refusal") << refusal << markup;
    }
    void bankTextsInTheWindow()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, text);
        QVERIFY(peer_.setRoutes(finlogin_routes(settings)));
        // Needed before the manager can be asked for a connector by its class name.
        registerBankConnectors();
        // Here the real manager and window take the place of the recording sheet. The manager is
        // declared first, so it still exists while the window that refers to it is destroyed.
        ZVNConnectorDelegatesManager manager;
        ZVNConnectionSheet window(manager, nullptr, nullptr);
        // Replaced by a fixed answer, so that the test does not depend on the network state of the
        // machine.
        manager.setInternetReachable([] { return true; });
        ZVNConnector* connector = manager.connectorForClassName(QStringLiteral("ZVNConnectorBCF"));
        QVERIFY(connector);
        manager.setIsGetBalancesOnly(false);
        manager.setCurrentConnector(connector);
        // The window is led to the login pane the way a user gets there, so that the answers meet
        // it in the state they would in use.
        manager.goPaneOrdersSummary();
        manager.okPaneOrders();
        QCOMPARE(manager.currentPane(), ZVNConnectionPanes::loginPassword);
        auto account = std::make_shared<MyAccount>();
        account->setMyTelebankingContract(QStringLiteral("4711"));
        connector->setupWithMyAccount(account, false);
        connector->setPassword(QStringLiteral("secret"));
        connector->authRequest();
        if (settings.contains(QStringLiteral("notice"))) {
            QTRY_COMPARE(manager.currentPane(), ZVNConnectionPanes::info);
            auto* view = window.findChild<QTextEdit*>(QStringLiteral("infoMessageView"));
            QVERIFY(view);
            // Read as markup, the text would lose its tags here and the comparison would fail.
            QCOMPARE(view->toPlainText(), text);
            QVERIFY(!view->toHtml().contains(QLatin1String("<b>")));
        } else {
            QMessageBox* box = nullptr;
            // The assignment stands inside the condition because the search has to be repeated
            // until the alert appears; box then holds the one that was found.
            QTRY_VERIFY((box = window.findChild<QMessageBox*>(QStringLiteral("connectionSheetAlert"))));
            bool shown = false;
            // A message box has several labels. Those holding the bank's text have to be plain,
            // and "shown" makes sure that there was at least one, as the loop alone would pass
            // without any.
            for (const QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text().contains(text)) {
                    shown = true;
                    QCOMPARE(label->textFormat(), Qt::PlainText);
                }
            }
            QVERIFY2(shown, qPrintable(box->informativeText()));
            // Closed by hand, since nobody answers the alert during a test.
            box->close();
        }
    }

    // A login that wants the hardware key only looks for it: without it the user is told and nothing is
    // sent; with it the login goes on (no key program is started) and any password will do.
    void hardwareKey_data()
    {
        QTest::addColumn<bool>("plugged");
        QTest::newRow("key absent") << false;
        QTest::newRow("key present") << true;
    }
    void hardwareKey()
    {
        QFETCH(bool, plugged);
        QTemporaryDir volume;
        const QString program = volume.filePath(QStringLiteral("mac.app"));
        if (plugged) {
            // Opening the file for writing creates it. It may stay empty, as the login looks for
            // the key without starting anything.
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(peer_.setRoutes(finlogin_routes()));
        // Built here and not with connect(), which makes a bank without a hardware key.
        finlogin_KeyBank connector(*ZVNFINNOVABanks::bankForCode(QStringLiteral("BCN")));
        connector.keyPath = program;
        connector.setConnectorDelegatesManager(&sheet_);
        auto account = std::make_shared<MyAccount>();
        account->setMyTelebankingContract(QStringLiteral("4711"));
        connector.setupWithMyAccount(account, false);
        connector.setPassword(QStringLiteral("secret"));
        // The empty password is the strictest case: with the hardware key wanted, even that one is
        // accepted.
        QVERIFY(connector.isPasswordValid(QString()));
        connector.authRequest();
        if (plugged) {
            QVERIFY(waitForCall(QStringLiteral("goPaneSecureSMS")));
            QVERIFY(sheet_.alerts.isEmpty());
        } else {
            // Compared directly after authRequest() without waiting, so the refusal has to happen
            // within that call. The button is enabled again and the progress stopped, which lets
            // the user plug in the key and retry.
            QCOMPARE(
                sheet_.calls,
                (QStringList{"displayErrorMessageWithTitle:" + localizedAlertString("538a"),
                             "enableLoginAndPasswordOKButton", "animatePaneLoginAndPasswordProgress:NO"}));
            QCOMPARE(sheet_.alerts.first().text, localizedAlertString(QStringLiteral("538b")));
            // Lets events run first, so that a request queued despite the missing key would be
            // seen.
            QCoreApplication::processEvents();
            QVERIFY(peer_.requests().isEmpty());
        }
    }

    // The text of a status, from the answer alone.
    void statusTexts_data()
    {
        // The context is the number in the middle of the localization key: status E0001 in context
        // 3 looks for FINNOVA_error_3_E0001. General statuses have their keys under 0.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("context");
        QTest::addColumn<QByteArray>("errMsg");
        QTest::addColumn<QString>("expected");
        const QString e9998 = localizedMiscString("FINNOVA_error_0_E9998");
        const QString e0001 = localizedMiscString("FINNOVA_error_3_E0001");
        // Context 2 still finds the general key under 0. The bank's text is added on a new line,
        // and its "+" stays because the text is not taken as form-encoded.
        QTest::newRow("general code, any context")
            << "E9998" << 2 << QByteArray("Server+down") << e9998 + "\nServer+down";
        QTest::newRow("context's own key") << "E0001" << 3 << QByteArray() << e0001;
        // The same status as in the row before, but context 1 has no key for it, so the bank's
        // text stands alone.
        QTest::newRow("no key: the bank's text")
            << "E0001" << 1 << QByteArray("Passwort gesperrt") << "Passwort gesperrt";
        // "%2C+" becomes a comma and a blank, "%2C" a comma alone and "%25" a percent sign:
        // "a%2C+b%2Cc+%25+d" is read as "a, b,c % d".
        QTest::newRow("form-encoded with commas")
            << "E0001" << 3 << QByteArray("a%2C+b%2Cc+%25+d") << e0001 + "\na, b,c % d";
        // Together with the next row: "ü" may come as %FC or as %C3%BC, and both have to give the
        // same text.
        QTest::newRow("cp1252 escapes")
            << "E0003" << 1 << QByteArray("Gr%FCezi%2C+Z%FCri") << QString::fromUtf8("Grüezi, Züri");
        QTest::newRow("UTF-8 escapes")
            << "E0003" << 1 << QByteArray("Gr%C3%BCezi%2C+Z%C3%BCri") << QString::fromUtf8("Grüezi, Züri");
        // The byte FC stands in the answer itself, without an escape. In the literal the hex
        // escape ends before "h", which is not a hex digit.
        QTest::newRow("cp1252 bytes of the answer")
            << "E0003" << 1 << QByteArray("Geb\xFChr") << QString::fromUtf8("Gebühr");
        QTest::newRow("nothing at all") << "E0003" << 1 << QByteArray() << "Zolvan unknown FINNOVA error";
        // A missing status with no text from the bank ends in the same fallback as an unknown one.
        QTest::newRow("no status") << "" << 1 << QByteArray() << "Zolvan unknown FINNOVA error";
    }
    void statusTexts()
    {
        QFETCH(QString, code);
        QFETCH(int, context);
        QFETCH(QByteArray, errMsg);
        QFETCH(QString, expected);
        // The two elements stand side by side without a common root, so the parser has to find
        // them by their tags. The bank's text is inserted as raw bytes to keep the encoding each
        // row chose.
        const QByteArray answer = "<STATUS>" + code.toLatin1() + "</STATUS><ERR_MSG>" + errMsg + "</ERR_MSG>";
        const ZVNXMLParserFINNOVA parser(answer);
        // No routes are set and nothing is sent; the connector is built just for its method.
        QCOMPARE(
            connect(QStringLiteral("BCF")).localizedMessageForCodeContextXmlParser(code, context, parser),
            expected);
    }

    // The rule: drop the blanks, then put one after each complete pair. An even count therefore
    // ends in a blank and an odd one does not.
    void formattedChallenge_data()
    {
        QTest::addColumn<QString>("challenge");
        QTest::addColumn<QString>("expected");
        QTest::newRow("eight") << "12345678"
                               << "12 34 56 78 ";
        QTest::newRow("five") << "12345"
                              << "12 34 5";
        // " 1 2 3 4 " is first reduced to "1234", so the blanks received have no influence on the
        // pairs.
        QTest::newRow("spaces dropped") << " 1 2 3 4 "
                                        << "12 34 ";
        QTest::newRow("empty") << ""
                               << "";
    }
    void formattedChallenge()
    {
        QFETCH(QString, challenge);
        QFETCH(QString, expected);
        // Called on the class itself, so no connector, peer or sheet takes part.
        QCOMPARE(ZVNConnectorFINNOVA::formattedChallenge(challenge), expected);
    }
};

ZV_TEST_CLASS(TestFINNOVALogin)
#include "tst_FINNOVALogin.moc"
