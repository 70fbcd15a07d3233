// The program's own error objects: its error domain, a code and a description. Codes 1000 to 1009 belong to
// the data-tree repair, 170 to unpacking archives, 1 to 35 to QR-bill reading; the codes of the exports,
// the statement intake and the connectors have their texts in "LocalizedErrorStrings".
#pragma once

#include "foundation/ZVNError.h"

#include <QString>

// The reverse-DNS domain of every error the program makes itself.
QString zvnErrorDomain();
// An error in the program's domain; with a null description it carries no user info.
ZVNError errorWithCodeAndDescription(qint64 code, const QString& description = QString());
// An error whose description is the text of the decimal code in "LocalizedErrorStrings" (the code itself
// when the table lacks it).
ZVNError localizedErrorWithCode(qint64 code);
// Stores errorWithCodeAndDescription in `error` when the caller asked for one.
void setErrorWithCodeAndDescription(ZVNError* error, qint64 code, const QString& description);
