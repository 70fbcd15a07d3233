// The accounting export's files: the plug-in table and its merge, the exports by type, their delivery into
// the automatic folder or through a save panel, the encodings and the booking marks.
//
// A file is written first and its payments are marked afterwards: a payment marked as booked whose file
// never reached the disk would be missing from the books with nothing telling the user.
#include "paymentfiles/accounting/ZVNAccountingExport.h"

#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/ErrorFactory.h"
#include "foundation/ErrorLogBridge.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/Payment.h"
#include "model/PaymentStatus.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/TextEncoding.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

// Anything that is not a dictionary, and a dictionary without a version entry, counts as version
// 0. The merge relies on it: a user copy that does not exist yet and one in the older form both
// give way to a shipped table of version 1 or higher.
qint64 filesVersion(const PlistValue& file)
{
    return file.isDictionary() ? file.value("version").toInt64(0) : 0;
}

// A name from outside (a binder's name, a proposed name) as one file name: never a path of its own.
QString filesSafeName(QString name)
{
    // A slash would turn part of the name into a folder and a null character would end the path
    // early, so each becomes a dash: "Shop/Q1" gives "Shop-Q1".
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QChar(0), QLatin1Char('-'));
    name = name.trimmed();
    // Tested after the trimming, so that a name of blanks or " .. " is caught too.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("Accounting");
    return name;
}

// Qt and std::filesystem take a tilde literally, so without this step a folder named "~" would be
// created. "~/Books" becomes the home folder followed by "/Books", with mid(1) keeping the slash.
// An empty path and one such as "~other/Books" come back unchanged, and callers read the empty
// result as "no automatic folder".
QString filesExpandedTilde(const QString& path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

// Gives the extension without a dot, which the callers put in themselves. The saved file, the save
// panel and the VAT export all take it from here, so a plug-in that names none gets "txt" in each
// place.
QString filesExtension(const QVariantMap& plugin)
{
    const QString extension = plugin.value(QStringLiteral("pathExtension")).toString();
    return extension.isEmpty() ? QStringLiteral("txt") : extension;
}

// Call this after the payment has been changed: status and mark are the values read beforehand,
// while the new ones are read from the payment here. An absent value is passed as an invalid
// QVariant, which keeps "no value" apart from 0.
void filesIndexChange(Payment& payment, const std::optional<int>& status, const std::optional<int>& mark)
{
    const auto variant = [](const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); };
    payment.indexWithOldValue(variant(status), variant(payment.status()), QStringLiteral("status"));
    payment.indexWithOldValue(variant(mark), variant(payment.isAccExported()), QStringLiteral("isAccExported"));
}

// The log context shared by the first load of the table and a failed write of the merged one.
const char* const kFilesPluginContext = "ZVNAccountingExport loadPlugins";

} // namespace

// --- Plug-in table --------------------------------------------------------------------------------------

QString ZVNAccountingExport::applicationPluginsPath()
{
    // The ":/" prefix is a path in Qt's resource system, which is read-only; the merged table
    // therefore has to be written to the user's path instead.
    return QStringLiteral(":/accounting/AccountingPlugins.plist");
}

// Returns the user's copy when it is as new as the shipped table, otherwise a merge of both that
// is first saved as the new user copy. error receives a text for the log and notice one for the
// user; either may be null.
QVariantMap ZVNAccountingExport::loadedPluginTable(const QString& applicationCopyPath,
                                                   const QString& userCopyPath, QString* error,
                                                   QString* notice)
{
    QString problem;
    PlistValue user = PlistValue::dictionary();
    const auto application = PropertyList::readFile(applicationCopyPath, &problem);
    const bool applicationRead = application && application->isDictionary();
    // A missing user copy is no error: user stays an empty dictionary of version 0, and the merge
    // below then creates the file.
    if (QFileInfo::exists(userCopyPath)) {
        const auto read = PropertyList::readFile(userCopyPath, &problem);
        if (read && read->isDictionary()) {
            user = *read;
        } else {
            // The user's own plug-ins are in it: it is set aside under a free name beside it, never
            // written over, and the shipped table serves meanwhile.
            const QString reason = read ? QStringLiteral("not a dictionary") : problem;
            const QString aside = FileSystem::moveUnreadableAside(userCopyPath);
            const QString report =
                aside.isNull()
                    ? QStringLiteral("%1 cannot be read (%2) nor moved aside: the shipped plug-ins are used and "
                                     "the file is left as it is")
                          .arg(userCopyPath, reason)
                    : QStringLiteral("%1 cannot be read (%2): it was moved to %3 and the shipped plug-ins are used")
                          .arg(userCopyPath, reason, aside);
            if (error)
                *error = report;
            if (notice)
                *notice = localizedMiscString(QStringLiteral("accountingPluginsSetAside"))
                              .arg(QFileInfo(userCopyPath).fileName(),
                                   aside.isNull() ? userCopyPath : aside, reason);
            // The unreadable file still holds its path here, so the function must leave before the
            // merge, whose write would replace it. After a successful move the path is free, and
            // the still empty user dictionary lets the merge write a new copy there.
            if (aside.isNull())
                return applicationRead ? application->toVariant().toMap() : QVariantMap();
        }
    }
    // Equal versions keep the user's copy: shipped 5 against own 5 returns the own table
    // untouched, shipped 6 leads to the merge. Without a readable shipped table there is nothing
    // to merge, whatever the versions.
    if (!applicationRead || filesVersion(*application) <= filesVersion(user))
        return user.toVariant().toMap();

    // Starting from the shipped table carries its version into the saved copy, so the next load
    // finds equal versions and skips the merge.
    PlistValue merged = *application;
    PlistValue plugins = merged.value("plugins").isDictionary() ? merged.value("plugins") : PlistValue::dictionary();
    // The older form of the user's copy has no version: its top level is the table of plug-ins.
    const PlistValue& own = user.contains("version") ? user.value("plugins") : user;
    // On a shared name the shipped description wins; names found only in the user's copy are
    // added. Shipped A and B with own B and C give A, the shipped B, and C.
    if (own.isDictionary())
        for (const auto& [name, description] : own.entries())
            if (!plugins.contains(name))
                plugins.insert(name, description);
    merged.insert(QStringLiteral("plugins"), plugins);
    // On a first start the folder may not exist. The result is not tested because a missing folder
    // makes the write below fail, and that is reported.
    QDir().mkpath(QFileInfo(userCopyPath).absolutePath());
    // When the merged table cannot be saved the result is an empty table, not the merged one held
    // in memory.
    if (!PropertyList::writeFile(userCopyPath, merged, PropertyList::Format::Xml, &problem)) {
        if (error)
            *error = problem;
        errorLogReport(problem, QString::fromLatin1(kFilesPluginContext));
        return QVariantMap();
    }
    // Reading the file back means that the table in use is the one on disk, in the form a later
    // start will read.
    const auto written = PropertyList::readFile(userCopyPath, &problem);
    return written && written->isDictionary() ? written->toVariant().toMap() : QVariantMap();
}

// The static's initializer runs once, on the first call, so that call may read, merge and write
// the plug-in files. The object is never deleted, and the reference stays valid until the program
// ends.
ZVNAccountingExport& ZVNAccountingExport::sharedAccountingExport()
{
    static ZVNAccountingExport* shared = [] {
        QString error, notice;
        auto* exporter = new ZVNAccountingExport(
            loadedPluginTable(applicationPluginsPath(), accountingPluginsFilePath(), &error, &notice));
        if (!error.isEmpty())
            errorLogReport(error, QString::fromLatin1(kFilesPluginContext));
        // An alert needs a host, so the notice is kept here and shown by tellPendingNotice when an
        // export starts.
        exporter->setPendingNotice(notice);
        return exporter;
    }();
    return *shared;
}

// A null document and one without preferences both fall back to the "Standard" plug-in name.
QString ZVNAccountingExport::accountingAppOfDocument(const ZVNDocument* document)
{
    const auto prefs = document ? document->docPrefs() : nullptr;
    return prefs ? prefs->accountingApp() : QStringLiteral("Standard");
}

QStringList ZVNAccountingExport::allPluginsMenu() const
{
    // Names are ordered by character code, not by language rules: "Zebra" comes before "abacus".
    QStringList names = allPlugins_.value(QStringLiteral("plugins")).toMap().keys();
    std::sort(names.begin(), names.end());
    return names;
}

// --- Exports by type ------------------------------------------------------------------------------------

void ZVNAccountingExport::tellPendingNotice()
{
    // Without a host the notice stays pending for a later export instead of being lost.
    if (pendingNotice_.isEmpty() || !host_)
        return;
    // The notice is emptied before the alert opens, so an export started while the alert is up
    // does not show it a second time.
    const QString notice = std::exchange(pendingNotice_, QString());
    host_->showAlert(localizedMiscString(QStringLiteral("accountingPluginsSetAsideTitle")), notice, false);
}

void ZVNAccountingExport::exportPaymentsWithPluginProposedFileName(const PaymentList& payments,
                                                                   const QString& pluginName,
                                                                   const QString& proposedFileName)
{
    tellPendingNotice();
    const QVariantMap plugin = pluginNamed(pluginName);
    if (plugin.isEmpty())
        return;
    // The false leaves out payments whose status is not 12; the VAT export passes true and takes
    // them whatever their status.
    const QString text = fileStringWithPaymentsPluginExportAll(payments, plugin, false);
    exportFileStringForPaymentsPluginExportTypeProposedFileName(text, payments, plugin, PlainExport,
                                                                proposedFileName);
}

void ZVNAccountingExport::exportPaymentsWithPlugin(const PaymentList& payments, const QString& pluginName)
{
    tellPendingNotice();
    const QVariantMap plugin = pluginNamed(pluginName);
    if (plugin.isEmpty())
        return;
    const QString text = fileStringWithPaymentsPluginExportAll(payments, plugin, false);
    exportFileStringForPaymentsPluginExportType(text, payments, plugin, PlainExport);
}

// The export type must match the text built here: markPayments chooses the booking mark from the
// type alone and does not look at the text.
void ZVNAccountingExport::exportCounterpartsWithPlugin(const PaymentList& payments, const QString& pluginName)
{
    tellPendingNotice();
    const QVariantMap plugin = pluginNamed(pluginName);
    if (!plugin.isEmpty())
        exportFileStringForPaymentsPluginExportType(fileStringWithCounterpartsOnlyPlugin(payments, plugin),
                                                    payments, plugin, CounterpartsOnlyExport);
}

void ZVNAccountingExport::exportPaymentsWithoutCounterpartsWithPlugin(const PaymentList& payments,
                                                                      const QString& pluginName)
{
    tellPendingNotice();
    const QVariantMap plugin = pluginNamed(pluginName);
    if (!plugin.isEmpty())
        exportFileStringForPaymentsPluginExportType(
            fileStringWithPaymentsWithoutCounterpartsPlugin(payments, plugin), payments, plugin,
            WithoutCounterpartsExport);
}

void ZVNAccountingExport::exportPaymentsAndCounterpartsWithPlugin(const PaymentList& payments,
                                                                  const QString& pluginName)
{
    tellPendingNotice();
    const QVariantMap plugin = pluginNamed(pluginName);
    if (!plugin.isEmpty())
        exportFileStringForPaymentsPluginExportType(
            fileStringWithPaymentsAndCounterpartsPlugin(payments, plugin), payments, plugin,
            PaymentsAndCounterpartsExport);
}

// Tests the same expanded entry as deliver, so the answer agrees with the branch deliver will
// take: a folder means no save panel.
bool ZVNAccountingExport::exportsAutomaticallyWithPlugin(const QString& pluginName) const
{
    return !filesExpandedTilde(
                pluginNamed(pluginName).value(QStringLiteral("automaticExportDirectory")).toString())
                .isEmpty();
}

// --- Delivery -------------------------------------------------------------------------------------------

bool ZVNAccountingExport::exportFileStringForPaymentsPluginExportTypeProposedFileName(
    const QString& text, const PaymentList& payments, const QVariantMap& plugin, int type,
    const QString& proposedFileName)
{
    return deliver(text, payments, plugin, type, proposedFileName,
                   "-[ZVNAccountingExport exportFileString:forPayments:plugin:exportType:proposedFileName:]");
}

bool ZVNAccountingExport::exportFileStringForPaymentsPluginExportType(const QString& text,
                                                                      const PaymentList& payments,
                                                                      const QVariantMap& plugin, int type)
{
    return deliver(text, payments, plugin, type, QString(),
                   "-[ZVNAccountingExport exportFileString:forPayments:plugin:exportType:]");
}

// Settles the path, from the automatic folder or the save panel, and then hands over to the common
// write. True means that the file was written and the payments marked; false also covers a
// cancelled panel. context names the calling method in the log.
bool ZVNAccountingExport::deliver(const QString& text, const PaymentList& payments, const QVariantMap& plugin,
                                  int type, const QString& proposedFileName, const char* context)
{
    // Cleared first, so that after a failure or a cancelled panel the path of an earlier export is
    // not taken for this one's.
    lastWrittenPath_.clear();
    const QString folder =
        filesExpandedTilde(plugin.value(QStringLiteral("automaticExportDirectory")).toString());
    const QString extension = filesExtension(plugin);
    QString path;
    if (!folder.isEmpty()) {
        QString name = proposedFileName;
        // Without a proposed name the file is called after the current document and the time, for
        // example "Books-20240131130502". A valid now_ replaces the system clock.
        if (name.isEmpty()) {
            // The 24-hour clock: with a 12-hour one an export at 1 pm would replace the one made at 1 am.
            const QDateTime now = now_.isValid() ? now_ : QDateTime::currentDateTime();
            name = QStringLiteral("%1-%2").arg(
                DatabaseServicesProvider::current().currentDocumentNameDefinedInMainWindowWithoutExtension(),
                now.toString(QStringLiteral("yyyyMMddHHmmss")));
        }
        // The error_code form reports a failure instead of throwing, and a folder that already
        // exists is not an error.
        std::error_code failure;
        std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), failure);
        // The second test covers a path that gave no error and still is not a folder; it then gets
        // a reason text of its own.
        if (failure || !QFileInfo(folder).isDir()) {
            const QString reason = failure ? QString::fromStdString(failure.message())
                                           : QStringLiteral("Not a folder: %1").arg(folder);
            errorLogReport(QStringLiteral("Could not create directory:\n%1").arg(reason),
                           QString::fromLatin1(context));
            if (host_) {
                host_->showAlert(localizedAlertString(QStringLiteral("332a")),
                                 localizedAlertString(QStringLiteral("332b")).arg(reason), true);
                host_->beep();
            }
            return false;
        }
        // The cleaned name is one path component, so the file lands directly in the folder:
        // "2024/Q1" with "csv" gives "2024-Q1.csv".
        path = QDir(folder).filePath(filesSafeName(name) + QLatin1Char('.') + extension);
    } else {
        // Checked before the panel opens, so the user is not asked to place a file that would have
        // no content.
        if (text.isEmpty()) {
            if (host_)
                host_->showAlert(localizedAlertString(QStringLiteral("35a")),
                                 localizedAlertString(QStringLiteral("35b")), false);
            return false;
        }
        // Choosing a path needs a host, whereas the automatic branch above can also run without
        // one.
        if (!host_)
            return false;
        const QString message = localizedMiscString(QStringLiteral("exportedToAccounting"))
                                    .arg(plugin.value(QStringLiteral("name")).toString());
        path = host_->chooseSavePath(desktopPath(), extension, message,
                                     proposedFileName.isEmpty() ? QString() : filesSafeName(proposedFileName));
        // An empty path means that nothing was chosen. This is no failure, so there is neither an
        // alert nor a log entry.
        if (path.isEmpty())
            return false;
        // suffix() is the part after the last dot, compared with case. For "csv", "May.csv" stays
        // as it is, while "May.2024" becomes "May.2024.csv".
        if (QFileInfo(path).suffix() != extension)
            path += QLatin1Char('.') + extension;
    }
    QString reason;
    // The payments are marked inside this call, so when it returns false there are no marks to
    // take back.
    if (!writeFileStringForPaymentsWithPluginExportTypeAtURL(text, payments, plugin, type, path, &reason)) {
        errorLogReport(reason, QString::fromLatin1(context));
        reportWriteFailure(reason);
        return false;
    }
    return true;
}

// Shares its alert with the folder failure in deliver. Without a host the log entry made by the
// caller is the only report.
void ZVNAccountingExport::reportWriteFailure(const QString& reason)
{
    if (!host_)
        return;
    host_->showAlert(localizedAlertString(QStringLiteral("332a")),
                     localizedAlertString(QStringLiteral("332b")).arg(reason), true);
    host_->beep();
}

// --- Writing and marking ----------------------------------------------------------------------------------

int ZVNAccountingExport::stringEncodingWithNumber(const QVariant& number)
{
    // A plug-in without an encoding entry gets 30, which encodedText writes as MacRoman. An entry
    // that is no number or is not in the list gets 4, UTF-8.
    if (!number.isValid() || number.isNull())
        return 30;
    bool ok = false;
    const qlonglong value = number.toLongLong(&ok);
    // Being accepted here does not mean that a number can be written: 2, 6, 7 and 65536 pass, have
    // no case in encodedText, and end there as UTF-8 with a note.
    static const QList<qlonglong> accepted{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 21, 30, 65536};
    return ok && accepted.contains(value) ? int(value) : 4;
}

// Returns bytes in every case. When the wanted encoding has no case or the conversion fails, they
// are UTF-8 and note says why; otherwise note is left untouched, so the caller can test whether it
// is empty.
QByteArray ZVNAccountingExport::encodedText(const QString& text, int encodingNumber, QString* note)
{
    using E = TextEncoding::Encoding;
    std::optional<E> encoding;
    switch (encodingNumber) {
    case 1: encoding = E::ASCII; break;
    case 3: encoding = E::EUCJP; break;
    case 4: encoding = E::UTF8; break;
    case 5: encoding = E::ISOLatin1; break;
    case 8: encoding = E::ShiftJIS; break;
    case 9: encoding = E::ISOLatin2; break;
    case 10: encoding = E::UTF16; break;
    case 11: encoding = E::Windows1251; break;
    case 12: encoding = E::Windows1252; break;
    case 13: encoding = E::Windows1253; break;
    case 14: encoding = E::Windows1254; break;
    case 15: encoding = E::Windows1250; break;
    case 21: encoding = E::ISO2022JP; break;
    case 30: encoding = E::MacRoman; break;
    default: break;
    }
    QString problem;
    if (encoding) {
        if (auto bytes = TextEncoding::encodeLossy(text, *encoding, &problem))
            return *bytes;
    } else {
        problem = QStringLiteral("the encoding %1 cannot be written here").arg(encodingNumber);
    }
    if (note)
        *note = QStringLiteral("Accounting file written in UTF-8: %1").arg(problem);
    return text.toUtf8();
}

// Null entries are skipped. The type decides the mark: counterparts alone set 1, exports without
// or with counterparts end at 2, and a plain export keeps what flagAsAccExported sets.
void ZVNAccountingExport::markPayments(const PaymentList& payments, int type)
{
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        // Both old values must be read before the setters run, because filesIndexChange needs them
        // to move the payment in the index.
        const std::optional<int> status = payment->status();
        const std::optional<int> mark = payment->isAccExported();
        if (type == CounterpartsOnlyExport) {
            payment->setIsAccExported(1);
        } else {
            // The 2 has to be set after this call, so that it is the value that remains.
            payment->flagAsAccExported(true);
            if (type == WithoutCounterpartsExport || type == PaymentsAndCounterpartsExport)
                payment->setIsAccExported(2);
        }
        filesIndexChange(*payment, status, mark);
    }
}

// The write step shared by the interactive and the VAT exports. It shows no alert itself; the
// reason goes into error, and each caller reports it in its own way.
bool ZVNAccountingExport::writeFileStringForPaymentsWithPluginExportTypeAtURL(const QString& text,
                                                                              const PaymentList& payments,
                                                                              const QVariantMap& plugin,
                                                                              int type, const QString& path,
                                                                              QString* error)
{
    QString note;
    const QByteArray bytes =
        encodedText(text, stringEncodingWithNumber(plugin.value(QStringLiteral("encoding"))), &note);
    // A fallback to UTF-8 is logged but does not stop the export.
    if (!note.isEmpty())
        errorLogReport(note, QStringLiteral("ZVNAccountingExport writeFileString"));
    AtomicFile file(path);
    // The tests run in order and stop at the first failure, so a file that was written short is
    // never committed. Any failure leaves before the path is recorded or a payment touched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    lastWrittenPath_ = path;
    markPayments(payments, type);
    // Posted after the marking, so tables that reload on it read the new marks.
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNTableViewShouldReloadDataNotification"), this);
    return true;
}

// --- For the quarterly VAT folder ------------------------------------------------------------------------

bool ZVNAccountingExport::forVatExportPaymentsWithPluginAtPathGetError(const PaymentList& payments,
                                                                       const QString& pluginName,
                                                                       const QString& pathWithoutExtension,
                                                                       ZVNError* error)
{
    // The name is looked up in the table first, so an unknown plug-in gives the caller error 101
    // instead of ending without a word as the interactive exports do.
    if (!allPlugins_.value(QStringLiteral("plugins")).toMap().contains(pluginName)) {
        if (error)
            *error = localizedErrorWithCode(101);
        return false;
    }
    const QVariantMap plugin = pluginNamed(pluginName);
    return forVatExportFileStringForPaymentsPluginExportTypeToPathGetError(
        fileStringWithPaymentsPluginExportAll(payments, plugin, true), payments, plugin, PlainExport,
        pathWithoutExtension, error);
}

bool ZVNAccountingExport::forVatExportFileStringForPaymentsPluginExportTypeToPathGetError(
    const QString& text, const PaymentList& payments, const QVariantMap& plugin, int type,
    const QString& pathWithoutExtension, ZVNError* error)
{
    // An empty text is error 100 and creates no file. Error 2, further down, stands for a failed
    // write and carries its reason.
    if (text.isEmpty()) {
        if (error)
            *error = localizedErrorWithCode(100);
        return false;
    }
    QString reason;
    // The caller's path gets the plug-in's extension: "VAT/books" becomes "VAT/books.txt" when
    // none is named. deliver is bypassed, so there is no panel, no alert and no cleaning of the
    // name.
    if (!writeFileStringForPaymentsWithPluginExportTypeAtURL(
            text, payments, plugin, type, pathWithoutExtension + QLatin1Char('.') + filesExtension(plugin),
            &reason)) {
        if (error)
            *error = errorWithCodeAndDescription(2, reason);
        return false;
    }
    return true;
}
