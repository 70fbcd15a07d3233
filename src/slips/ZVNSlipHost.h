// What a slip form asks of the window around it: which tab is shown (current or archived payments), the
// main window's enabling while a form's sheet is up, the last date used, and alerts. The slip container
// installs it; without one a form assumes the current payments tab and does nothing else.
#pragma once

#include <QDateTime>
#include <QString>

class ZVNSlipHost
{
public:
    virtual ~ZVNSlipHost();

    // True while the current payments tab is shown (the forms edit), false on the archives (read-only).
    virtual bool isCurrentPaymentsTabSelected() const = 0;
    virtual void setMainWindowEnabled(bool enabled) { Q_UNUSED(enabled); }
    // A date committed into a payment, for the preference that proposes the last date used.
    virtual void dateWasCommitted(const QDateTime& date) { Q_UNUSED(date); }
    // An alert sheet on the main window with texts already localized; its end does nothing.
    virtual void raiseSimpleAlert(const QString& title, const QString& message)
    {
        Q_UNUSED(title);
        Q_UNUSED(message);
    }
};
