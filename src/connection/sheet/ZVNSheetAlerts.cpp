/*
 * Shows the messages of a connector or of the sheet as alerts or on the info pane. The work runs
 * through the course's hop, so calls from another thread reach the main thread and are dropped if
 * their connection has ended by then. Secrets are masked on the way to the window and to the log.
 */
#include "connection/sheet/ZVNSheetAlerts.h"

#include "connection/ZVNConnector.h"
#include "connection/sheet/ZVNConnectionSheetView.h"
#include "connection/sheet/ZVNSheetCourse.h"
#include "connection/sheet/ZVNSheetMessages.h"
#include "foundation/Localization.h"

namespace {
namespace Panes = ZVNConnectionPanes;
} // namespace

void ZVNSheetAlerts::displayMessageForInfo(const QVariantMap& info)
{
    displayErrorMessageForIdentifierMessage(info.value(QStringLiteral("type")).toString(),
                                            info.value(QStringLiteral("message")).toString());
}

void ZVNSheetAlerts::displayErrorMessageForIdentifierMessage(const QString& identifier,
                                                             const QString& message)
{
    course_.hop([this, identifier, message] {
        const ZVNConnectorMessage shown = ZVNSheetMessages::forIdentifierWithMessage(identifier, message);
        // The log gets the text directly, so it is masked here; showAlert masks its own texts.
        if (shown.shouldLog && course_.connector())
            course_.connector()->logBankMessageOfType(course_.masked(shown.text), shown.logType);
        // Type 2 gives the login pane back to the user: the progress stops and OK can be pressed
        // again.
        if (shown.logType == 2) {
            course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
            course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
        }
        course_.showAlert(shown.title, shown.text, true);
    });
}

void ZVNSheetAlerts::showConnectorAlert(const QString& title, const QString& message)
{
    showConnectorAlertThen(title, message, {});
}

void ZVNSheetAlerts::showConnectorAlertThen(const QString& title, const QString& message,
                                            std::function<void()> closed)
{
    // If the hop drops this work, the alert is not shown and closed does not run either.
    course_.hop([this, title, message, closed = std::move(closed)] {
        course_.showAlert(title, message, true, closed);
    });
}

void ZVNSheetAlerts::displayErrorMessageWithTitle(const QString& message, const QString& title)
{
    // The message comes first in this signature and the title second, so the two are swapped here.
    showConnectorAlert(title, message);
}

void ZVNSheetAlerts::displayMessage(const QString& message)
{
    course_.hop([this, message] {
        course_.showAlert(localizedMiscString(QStringLiteral("warningTitle")), message, false);
    });
}

void ZVNSheetAlerts::displayInfo(const QString& message)
{
    course_.hop([this, message] {
        // The info pane is reached as a second factor pane, named by the second argument. The move
        // comes first, so a refused one leaves the message and the controls untouched.
        if (!course_.move(ZVNConnectionEvent::SecondFactorPane, Panes::info))
            return;
        course_.setMessage(QStringLiteral("infoMessageView"), message);
        course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
        course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
    });
}
