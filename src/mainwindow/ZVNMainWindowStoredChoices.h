// The main window's choices kept in the preferences, read back within their ranges: a value written by
// another edition, edited by hand or damaged falls back to the default instead of indexing past the
// tabs or buttons it names.
#pragma once

#include <QString>
#include <QtGlobal>

namespace ZVNMainWindowStoredChoices {

// The tab shown last: one of the four data tabs, else "currentPayments".
QString selectedTab(const QString& stored);
// The due-date range of the current payments: 0 all, 1 to 3 within 30, 60, 90 days; else 0.
int dueDateRange(qint64 stored);
// The archive type: 0 all, 1 beneficiaries, 2 orders, 3 groups, 4 own accounts; else 0.
int archiveType(qint64 stored);

} // namespace ZVNMainWindowStoredChoices
