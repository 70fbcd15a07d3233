// The one place where the helpers of this folder hand internal faults to the program's error log, so that
// every report of theirs takes the same way.
#pragma once

#include <QString>

// Adds the description to the error log; a null context is stored as "No context".
void errorLogReport(const QString& description, const QString& context = QString());
// The error log's once-only marks for accounts whose IBAN could not be found.
bool errorLogHasMissingIbanMark(const QString& account);
void errorLogMarkMissingIban(const QString& account);
