/*
 * Shows the sheet that waits for a login key and asks the connector every two seconds whether the
 * key is there. Showing the sheet starts the timer and disables its OK; a poll that finds the key
 * enables OK and stops the timer. OK and Cancel end the sheet with code 1 or 0, and the callback
 * given to the sheet turns that code into the next step of the login.
 */
#include "connection/sheet/ZVNSheetDongle.h"

#include "connection/ZVNConnector.h"
#include "connection/sheet/ZVNConnectionSheetView.h"
#include "connection/sheet/ZVNSheetCourse.h"
#include "connection/sheet/ZVNSheetLogin.h"

ZVNSheetDongle::ZVNSheetDongle(ZVNSheetCourse& course, ZVNSheetLogin& login) : course_(course), login_(login)
{
    checkDongleTimer_.setInterval(2000);
    checkDongleTimer_.setSingleShot(false);
    // The course's owner is the context object, so the connection goes with it; this class is no
    // QObject and cannot serve itself.
    QObject::connect(&checkDongleTimer_, &QTimer::timeout, &course_.owner(),
                     [this] { checkDongleConnected(); });
}

void ZVNSheetDongle::checkDongleAndDisplayMessage(const QString& message)
{
    course_.hop([this, message] {
        if (!course_.view())
            return;
        scheduleCheckDongleTimer();
        // Code 1 goes on with the login: back to the login pane if the connector wants that,
        // otherwise the login's OK is run again and now finds the key. Another code just makes the
        // login pane usable again.
        course_.view()->showDongleSheet(message, [this](int code) {
            invalidateCheckDongleTimer();
            if (code == 1) {
                login_.dealInterfaceInPaneLoginAndPassword();
                if (course_.connector() &&
                    course_.connector()->wantsReturningToLoginAndPasswordAfterDongleCheck())
                    course_.move(ZVNConnectionEvent::GoLogin);
                else
                    login_.okPaneLoginAndPassword();
            } else {
                course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
                course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
                login_.dealInterfaceInPaneLoginAndPassword();
            }
        });
        course_.enable(QStringLiteral("checkDongleSheetOKButton"), false);
        course_.setMessage(QStringLiteral("checkDongleSheetMessageField"), message);
    });
}

void ZVNSheetDongle::scheduleCheckDongleTimer()
{
    checkDongleTimer_.start();
}

void ZVNSheetDongle::invalidateCheckDongleTimer()
{
    checkDongleTimer_.stop();
}

void ZVNSheetDongle::checkDongleConnected()
{
    if (course_.connector() && course_.connector()->isDongleConnected()) {
        course_.enable(QStringLiteral("checkDongleSheetOKButton"), true);
        invalidateCheckDongleTimer();
    }
}

void ZVNSheetDongle::okCheckDongleSheet()
{
    invalidateCheckDongleTimer();
    if (course_.view())
        course_.view()->endDongleSheet(1);
}

void ZVNSheetDongle::cancelCheckDongleSheet()
{
    invalidateCheckDongleTimer();
    if (course_.view())
        course_.view()->endDongleSheet(0);
}
