// Services of the operating system wrapped the same way everywhere: network reachability, a mail link,
// the Trash and the Desktop, the case-aware existence test, the system's version, an A4 page setup, a few
// geometry and time helpers, and the diagnostics dump. Failures go to the error log; callers get false or
// a null value.
#pragma once

#include "foundation/SynchronousRequestSender.h"

#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>

// --- Network and mail ----------------------------------------------------------------------------------
// False only when the system says the internet is out of reach (see Reachability).
bool isInternetReachable();
// "mailto:<address>?subject=<subject>&body=<body>" with each part fully percent-encoded, so no text can add
// recipients or parameters.
QUrl mailtoLinkURL(const QString& address, const QString& subject, const QString& body);
// Hands the mail link to the user's mail program; false when none takes it.
bool openMailtoLink(const QString& address, const QString& subject, const QString& body);
QString helpDeskEmailAddress();
// Sends the request through the bank connection framework's sender and waits for the whole answer.
std::optional<QByteArray> sendSynchronousRequest(const SynchronousRequest& request,
                                                 SynchronousResponse* response, ZVNError* error = nullptr);

// --- Files -----------------------------------------------------------------------------------------------
// True when nothing is there (any more).
bool removeFileIfExists(const QString& path);
// To the Trash, else deleted (both failures reported); false when the item is still there.
bool moveFileToTrash(const QString& path);
// Into the Desktop under its own name; an item of that name there makes it fail (reported).
bool moveFileToDesktop(const QString& path);
// Whether the item exists, also under another letter case of its name (then `hasWrongCase` and the path
// found). Any out-pointer may be null.
bool fileExistsAtPathIsDirectoryHasWrongCaseGetFoundPath(const QString& path, bool* isDirectory,
                                                         bool* hasWrongCase, QString* foundPath);
QString firstCaseInsensitiveItemFoundInArray(const QString& name, const QStringList& names);

// --- System ----------------------------------------------------------------------------------------------
// The minor number of the running system's version ("22.04" gives 4, "12" gives 0).
int systemVersionMinor();
int systemVersionMinor(const QString& productVersion);
// A4, portrait, no margins.
QPageLayout a4PrintInfo();
// Returns after that many seconds (nothing for a value not above 0).
void waitSeconds(double seconds);
QRectF rectCenteredInRect(const QSizeF& size, const QRectF& rect);
QRectF rectExpandedBy(qreal amount, const QRectF& rect);
double timeIntervalForDays(double days);

// --- Diagnostics -----------------------------------------------------------------------------------------
// The folder in the database that diagnostics files go to (created).
QString diagnosticsFolderPath();
// Keeps an object for the help desk in the diagnostics folder, never on the Desktop, and masked: every
// letter becomes "x" and every digit "9", so no account number, name or amount is written; the structure
// stays readable (XML markup and property-list keys are kept), with the size and SHA-256 of the original.
// A taken name gets " 1", " 2", ... (up to 100) before its extension ("txt" when it has none).
// Returns the path written, or a null text (reported).
QString dumpObjectToDesktopFile(const QVariant& object, const QString& fileName);
