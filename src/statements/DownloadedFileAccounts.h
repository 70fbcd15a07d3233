// The account of a downloaded file found from the file itself, for files that turn up without their place
// in the data tree (after an import, a move or the data-tree repair): from the account line of a statement
// (MT940 in its bank variants, camt.053, the postal bank's XML), or from the text of a PDF e-document next to
// the label "IBAN" or, for the postal bank, next to its account label in one of four languages.
//
// Every IBAN answered here is valid, in upper case and without blanks: callers name folders after it, so
// text read from a file never reaches a path unchecked. A null text means that no account was found.
// The functions run on the caller's thread (the data-tree repair calls them from a worker).
#pragma once

#include <QList>
#include <QString>
#include <utility>

// The IBAN of a downloaded statement file, or of a postal bank download folder (its XML files).
QString ibanOfStatementFile(const QString& path);
// The IBAN read from the files of an account folder below "Downloads" or "EDocuments", the file with the
// greatest name first.
QString ibanFromAccountFolderFiles(const QString& folder);
// The IBAN of a PDF below "EDocuments", read the way its bank (the folder below "EDocuments") prints it.
QString ibanInEDocumentPDF(const QString& path);
// A Swiss IBAN standing right of the first "IBAN" of the PDF.
QString ibanInPDF(const QString& path);
// The account of a postal bank e-document: right of "IBAN", else the postal account between the account
// label and the date label of one of the four languages, as an IBAN.
QString ibanInPostFinancePDF(const QString& path);
// ibanInPDF, and the bank code of that IBAN through `bankCode` when the bank is known.
QString ibanAndBankInPDF(const QString& path, QString* bankCode);
// The postal bank's (account label, date label) pairs in German, English, French and Italian; empty when
// the string table lacks any of them.
const QList<std::pair<QString, QString>>& postFinanceEDocumentsLabels();
