// The chart of accounts in use: the counter-account fields of the slip forms propose the binder's accounts
// as the user types (numbers and names that contain the text, from the chart's proposals), a chosen
// proposal puts its number in the field, and the field's tool tip names the account its number stands for.
// The fields are found by their tag (27) inside a slip box as they take the focus. Main thread.
#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;
class ZVNDocument;

namespace ZVNChartOfAccountsCompleter {

// The tag of the counter-account field of every slip form.
inline constexpr int accAccountNumberTag = 27;

// Gives each counter-account field inside `box` its proposals from the chart of the binder `document`
// answers (none while it answers null).
void watch(QWidget& box, std::function<ZVNDocument*()> document);
// The same for one field.
void attach(QLineEdit& field, std::function<ZVNDocument*()> document);
// "1020 – Bank" for a number of the chart, else an empty text.
QString accountDescription(ZVNDocument* document, const QString& number);

} // namespace ZVNChartOfAccountsCompleter
