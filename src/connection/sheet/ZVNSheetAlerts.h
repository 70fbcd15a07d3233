// The connection sheet's alerts and info pane: the messages a connector or the sheet itself shows.
#pragma once

#include <QVariantMap>
#include <functional>

class QString;
class ZVNSheetCourse;

class ZVNSheetAlerts
{
public:
    explicit ZVNSheetAlerts(ZVNSheetCourse& course) : course_(course) {}

    void displayMessageForInfo(const QVariantMap& info);
    void displayErrorMessageForIdentifierMessage(const QString& identifier, const QString& message);
    void showConnectorAlert(const QString& title, const QString& text);
    // The connector's alert; `closed` runs once the user has closed it (nothing when the connection ended
    // meanwhile).
    void showConnectorAlertThen(const QString& title, const QString& text, std::function<void()> closed);
    void displayErrorMessageWithTitle(const QString& message, const QString& title);
    void displayMessage(const QString& text);
    void displayInfo(const QString& text);

private:
    ZVNSheetCourse& course_;
};
