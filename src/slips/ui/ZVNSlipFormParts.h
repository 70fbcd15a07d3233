// What the common forms' views (the QR-bill's and the bank transfers') show alike: the town list, the
// own-account pop-up, a refused field framed with its reason handed to the form (the slip box shows it at
// the top), the calendar under the date field, and the reason a field's formatter gives for a text it
// cannot take.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QCalendarWidget;
class QComboBox;
class QDate;
class QEvent;
class QLabel;
class QWidget;
class ZVNComboBox;
class ZVNSlipFormWidget;
class ZVNTextField;

namespace ZVNSlipFormParts {

// The towns of a postal code; a town already chosen stays chosen.
void setTownChoices(ZVNComboBox* towns, const QStringList& choices);
// The default title, a separator, then the accounts; no signal is sent.
void setMyAccountItems(QComboBox* popup, const QString& defaultTitle, const QStringList& accountNames);
void selectMyAccountIndex(QComboBox* popup, int index);
// An empty reason takes the frame and the reason away, but only from the control that was refused. The
// reason the form shows starts with the field's label.
void showFieldRefusal(QWidget* control, ZVNSlipFormWidget& form, const QString& reason);
// Under the date field, kept inside the form.
void showCalendar(QCalendarWidget* calendar, QWidget* form, QWidget* dateField, const QDate& date);
// Focus out, Return or Enter.
bool isLeavingField(const QEvent* event);
// Why the field's formatter refuses its text (`fallback` when it says nothing); "" when it takes it, or
// when the field is empty or shows its default title.
QString formatterRefusal(ZVNTextField* field, const QString& fallback);
// An alert of the alert table (its "a" title and "b" message), window-modal over `owner`'s window;
// `ended` runs when it ends.
void raiseAlert(QWidget* owner, const QString& key, std::function<void()> ended);

} // namespace ZVNSlipFormParts
