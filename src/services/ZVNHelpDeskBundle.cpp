#include "ZVNHelpDeskBundle.h"

#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/SystemServices.h"
#include "foundation/ZVNErrorsReporting.h"
#include "paymentfiles/ZVNPain001ErrorHandler.h"
#include "platform/Archive.h"
#include "platform/FileSystem.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWaitCondition>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const desk_bundleContext = "-[ZVNHelpDeskManager createAttachements]";
const QString desk_folderPrefix = QStringLiteral("zolvan-helpdesk-");

QMutex desk_foldersMutex;
QStringList& desk_madeFolders()
{
    static QStringList folders;
    return folders;
}
// The preparations under way: quitting stops them and waits, so none writes into a folder once it went.
QWaitCondition desk_preparationsDone;
QList<std::atomic<bool>*>& desk_runningPreparations()
{
    static QList<std::atomic<bool>*> running;
    return running;
}

class DeskRunningPreparation
{
public:
    DeskRunningPreparation()
    {
        QMutexLocker lock(&desk_foldersMutex);
        desk_runningPreparations() << &stop_;
    }
    ~DeskRunningPreparation()
    {
        QMutexLocker lock(&desk_foldersMutex);
        desk_runningPreparations().removeOne(&stop_);
        desk_preparationsDone.wakeAll();
    }
    DeskRunningPreparation(const DeskRunningPreparation&) = delete;
    DeskRunningPreparation& operator=(const DeskRunningPreparation&) = delete;
    bool stopped() const { return stop_.load(); }

private:
    std::atomic<bool> stop_{false};
};

QString& desk_temporaryRoot()
{
    static QString root;
    return root;
}

QString desk_homeAsTilde(QString text)
{
    const QString home = QDir::homePath();
    if (home.size() > 1)
        text.replace(home, QStringLiteral("~"));
    return text;
}

QString desk_yesNo(bool value)
{
    return localizedMiscString(value ? QStringLiteral("yes") : QStringLiteral("no"));
}

// Copies the visible files of `from` (at any depth) into `into`; false with the reason on the first failure.
bool desk_copyVisible(const QString& from, const QString& into, QString* error)
{
    const QDir source(from);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = source.relativeFilePath(path);
        if (relative.startsWith(QLatin1Char('.')) || relative.contains(QStringLiteral("/.")))
            continue;
        const QString target = QDir(into).filePath(relative);
        if (!FileSystem::makePath(QFileInfo(target).absolutePath()) || !QFile::copy(path, target)) {
            *error = QStringLiteral("Could not copy the file %1").arg(relative);
            return false;
        }
    }
    return true;
}

bool desk_processIsAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

} // namespace

// --- Sources -----------------------------------------------------------------------------------------------

ZVNHelpDeskBundle::Sources ZVNHelpDeskBundle::currentSources(const QString& preferencesText,
                                                             const QString& systemVersion)
{
    Sources sources;
    sources.accountsSummary = ZVNSharedMyAccountsManager::sharedMyAccountsManager().allMyAccountsSummary();
    sources.bankLogPath = sharedBankLogsPath();
    sources.preferencesText = preferencesText;
    sources.errorsText = ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk();
    sources.lastPaymentFilesFolder = lastFivePaymentsUploadsFolderPath();
    sources.schemaRejectedFolder = failedPain001ValidationUploadsFolderPath();
    sources.bankRejectedFolder = rejectedPaymentsFilesFolderPath();
    sources.executable = QCoreApplication::applicationFilePath();
    sources.systemVersion = systemVersion;
    sources.systemProfile = systemProfile(systemVersion);
    return sources;
}

QString ZVNHelpDeskBundle::preferencesText(const ZVNAppsPreferences& preferences,
                                           const QString& inputDateRangeTitle)
{
    const auto label = [](const char* key) { return localizedMiscString(QString::fromLatin1(key)); };
    const auto orQuestionMark = [](const QString& text) {
        return text.isEmpty() ? QStringLiteral("?") : text;
    };
    QString text = label("liveAgentFileNamePreferences") + QStringLiteral(" (") +
                   applicationNameAndVersion() + QStringLiteral(" )\n\n");
    text += label("liveAgentLabelDatabasePath") + QLatin1Char(' ') +
            orQuestionMark(desk_homeAsTilde(databaseFolderPath())) + QStringLiteral("\n\n");
    text += label("liveAgentLabelExport") + QLatin1Char(' ') +
            orQuestionMark(desk_homeAsTilde(preferences.paymentsExportDirectory())) + QStringLiteral("\n\n") +
            orQuestionMark(preferences.accountingPluginsInfosForHelpdesk()) + QStringLiteral("\n\n");
    const struct
    {
        const char* key;
        bool value;
    } flags[] = {
        {"liveAgentLabelAutomaticDebit", preferences.doesAutomaticallyDebitPayment()},
        {"liveAgentLabelAutomaticDate", preferences.hasAutomaticDate()},
        {"liveAgentLabelAutomaticBeneficiariesSave", preferences.wantsNewPaymentsSavedAsBeneficiaries()},
        {"liveAgentLabelPrintingOneLine", preferences.wantsOneLinePrinting()},
        {"liveAgentLabelDisplayOnlyDebitedAccounts", preferences.wantsOnlyUsedAccountsShown()},
        {"liveAgentLabelDisplayOrdersPreviewBeforeExport",
         !preferences.dontDisplayOrdersPreviewBeforeExport()},
        {"liveAgentLabelSaveOrdersAsPDFs", preferences.createsPdfsForOrders()},
    };
    for (const auto& flag : flags)
        text += label(flag.key) + QLatin1Char(' ') + desk_yesNo(flag.value) + QStringLiteral("\n\n");
    text += label("liveAgentLabelInputDateFilter") + QLatin1Char(' ') + orQuestionMark(inputDateRangeTitle) +
            QStringLiteral("\n\n");
    text += label("liveAgentLabelAutomaticLiveUpdate") + QLatin1Char(' ') +
            desk_yesNo(preferences.hasAutomaticUpdate());
    return text;
}

QString ZVNHelpDeskBundle::systemProfile(const QString& systemVersion)
{
    QStringList lines{
        QStringLiteral("Application: ") + applicationNameAndVersion(),
        QStringLiteral("System: ") + systemVersion,
        QStringLiteral("Qt: %1 (built with %2)")
            .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR)),
        QStringLiteral("Window system: ") + QGuiApplication::platformName(),
        QStringLiteral("Desktop: ") + qEnvironmentVariable("XDG_CURRENT_DESKTOP", QStringLiteral("?")),
        QStringLiteral("Session: ") + qEnvironmentVariable("XDG_SESSION_TYPE", QStringLiteral("?")),
    };
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (qsizetype i = 0; i < screens.size(); ++i) {
        const QScreen* screen = screens.at(i);
        lines << QStringLiteral("Screen %1: %2 x %3, scale %4, %5 dpi")
                     .arg(i + 1)
                     .arg(screen->geometry().width())
                     .arg(screen->geometry().height())
                     .arg(screen->devicePixelRatio())
                     .arg(qRound(screen->logicalDotsPerInch()));
    }
    lines << QStringLiteral("Locale: ") + QLocale::system().name()
          << QStringLiteral("Interface language: ") + interfaceLanguageCode()
          << QStringLiteral("Database: ") + desk_homeAsTilde(databaseFolderPath());
    return desk_homeAsTilde(lines.join(QLatin1Char('\n'))) + QLatin1Char('\n');
}

std::optional<QByteArray> ZVNHelpDeskBundle::crashLogs(const QString& executable, QString* error,
                                                        const std::function<bool()>& canceled)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("coredumpctl"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(tool, {QStringLiteral("--no-pager"), QStringLiteral("info"), executable});
    // The collector may take long on a system with many dumps: asked in short turns, the user's Cancel
    // stops it at once.
    QElapsedTimer running;
    running.start();
    while (!process.waitForFinished(50)) {
        const bool stopped = canceled && canceled();
        if (stopped || running.hasExpired(30000) || process.state() == QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
            if (!stopped)
                *error = QStringLiteral("coredumpctl did not answer");
            return std::nullopt;
        }
    }
    const QByteArray output = process.readAllStandardOutput();
    // A collector killed on the way gave no answer: the report is missing, and the message says so.
    if (process.exitStatus() != QProcess::NormalExit) {
        *error = QStringLiteral("coredumpctl stopped before it answered");
        return std::nullopt;
    }
    // coredumpctl ends with 1 when it kept no dump of the program: nothing to send, nothing failed.
    if (process.exitCode() != 0 || output.trimmed().isEmpty())
        return std::nullopt;
    return output;
}

QString ZVNHelpDeskBundle::mailboxForLanguage(const QString& language)
{
    QFile file(QDir(applicationSupportFolderPath()).filePath(mailboxConfigurationFileName()));
    if (file.size() < 64 * 1024 && file.open(QIODevice::ReadOnly)) {
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        const QString configured = object.value(language).toString().trimmed();
        if (ZVNHelpDeskManager::isValidEmail(configured))
            return configured;
    }
    return helpDeskEmailAddress();
}

// --- Temporary folders -------------------------------------------------------------------------------------

void ZVNHelpDeskBundle::setTemporaryRoot(const QString& folder)
{
    QMutexLocker lock(&desk_foldersMutex);
    desk_temporaryRoot() = folder;
}

QString ZVNHelpDeskBundle::temporaryRoot()
{
    QMutexLocker lock(&desk_foldersMutex);
    return desk_temporaryRoot().isEmpty() ? QDir::tempPath() : desk_temporaryRoot();
}

QString ZVNHelpDeskBundle::makePrivateTemporaryFolder(QString* error)
{
    // mkdtemp makes the folder with mode 0700 under a name nobody can guess in advance.
    QTemporaryDir folder(QDir(temporaryRoot())
                             .filePath(desk_folderPrefix +
                                       QString::number(QCoreApplication::applicationPid()) +
                                       QStringLiteral("-XXXXXX")));
    if (!folder.isValid()) {
        *error = folder.errorString();
        return QString();
    }
    folder.setAutoRemove(false);
    QMutexLocker lock(&desk_foldersMutex);
    desk_madeFolders() << folder.path();
    return folder.path();
}

void ZVNHelpDeskBundle::removeTemporaryFolders()
{
    QMutexLocker lock(&desk_foldersMutex);
    for (std::atomic<bool>* stop : std::as_const(desk_runningPreparations()))
        stop->store(true);
    while (!desk_runningPreparations().isEmpty())
        desk_preparationsDone.wait(&desk_foldersMutex);
    for (const QString& folder : std::as_const(desk_madeFolders()))
        QDir(folder).removeRecursively();
    desk_madeFolders().clear();
}

int ZVNHelpDeskBundle::removeLeftoverTemporaryFolders()
{
    int removed = 0;
    const QDir root(temporaryRoot());
    const QStringList names =
        root.entryList({desk_folderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString pidText = name.mid(desk_folderPrefix.size()).section(QLatin1Char('-'), 0, 0);
        bool ok = false;
        const qint64 pid = pidText.toLongLong(&ok);
        struct stat info
        {
        };
        const QString path = root.filePath(name);
        // Only our own folders, and only those whose run has ended.
        if (!ok || ::lstat(QFile::encodeName(path).constData(), &info) != 0 || info.st_uid != ::getuid())
            continue;
        if (desk_processIsAlive(pid))
            continue;
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

// --- Sending -----------------------------------------------------------------------------------------------

ZVNHelpDeskBundle::Result ZVNHelpDeskBundle::send(const ZVNHelpDeskManager::Request& request,
                                                  const Sources& sources)
{
    Sources complete = sources;
    if (complete.systemProfile.isEmpty() && request.isTicked(ZVNHelpDeskManager::Report::Profile))
        complete.systemProfile = systemProfile(complete.systemVersion);
    Result result = prepare(request, complete);
    openMail(result);
    return result;
}

ZVNHelpDeskBundle::Result ZVNHelpDeskBundle::prepare(const ZVNHelpDeskManager::Request& request,
                                                     const Sources& sources, const Progress& progress)
{
    using Report = ZVNHelpDeskManager::Report;
    const DeskRunningPreparation running;
    const std::function<bool()> canceled = [&running, &progress] {
        return running.stopped() || (progress.canceled && progress.canceled());
    };
    const auto step = [&progress](const QString& text) {
        if (progress.step)
            progress.step(text);
    };
    Result result;
    // Everything written for this request goes with it.
    const auto stop = [&result] {
        if (!result.folder.isEmpty())
            QDir(result.folder).removeRecursively();
        result.canceled = true;
        result.members.clear();
        result.zipPath.clear();
        return result;
    };
    result.mailbox = mailboxForLanguage(interfaceLanguageCode());
    QString error;
    const QString privateFolder = makePrivateTemporaryFolder(&error);
    if (privateFolder.isEmpty()) {
        result.failures << error;
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(error, desk_bundleContext);
    }
    result.folder = privateFolder;
    const QString bundleName = QStringLiteral("HelpDesk-") + compactTimestampString();
    const QString bundle = privateFolder.isEmpty() ? QString() : QDir(privateFolder).filePath(bundleName);
    const bool bundleMade = !bundle.isEmpty() && FileSystem::makePath(bundle, &error);

    const auto fail = [&result](Report report, const QString& why) {
        const QString name =
            localizedMiscString(QString::fromLatin1(ZVNHelpDeskManager::info(report).errorKey));
        if (!result.failedReports.contains(name))
            result.failedReports << name;
        result.failures << why;
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(why, desk_bundleContext);
    };
    const auto add = [&](Report report, const QByteArray& bytes) {
        const QString name = QString::fromLatin1(ZVNHelpDeskManager::info(report).fileName);
        QString why;
        if (!bundleMade ||
            !ZVNPain001ErrorHandler::writePrivateFile(QDir(bundle).filePath(name), bytes, &why))
            fail(report, bundleMade ? why : QStringLiteral("%1: no private folder").arg(name));
        else
            result.members << name;
    };
    const auto addFolder = [&](Report report, const QString& source) {
        const QString zipName = QString::fromLatin1(ZVNHelpDeskManager::info(report).fileName);
        const QString work = QDir(privateFolder).filePath(QFileInfo(zipName).completeBaseName());
        QString why;
        if (!bundleMade || !FileSystem::makePath(work, &why) || !desk_copyVisible(source, work, &why)) {
            fail(report, QStringLiteral("%1: %2").arg(zipName, why));
            return;
        }
        if (QDir(work).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            return; // nothing to send is not a failure
        if (!Archive::createZip(work, QDir(bundle).filePath(zipName), &why)) {
            fail(report, QStringLiteral("%1: %2").arg(zipName, why));
            return;
        }
        result.members << zipName;
    };

    for (const ZVNHelpDeskManager::ReportInfo& info : ZVNHelpDeskManager::reports()) {
        if (!request.isTicked(info.report))
            continue;
        if (canceled())
            return stop();
        step(localizedMiscString(QStringLiteral("liveAgentPreparingStep"))
                 .arg(localizedMiscString(QString::fromLatin1(info.titleKey))));
        switch (info.report) {
        case Report::Accounts:
            add(info.report, sources.accountsSummary.toUtf8());
            break;
        case Report::BankLog: {
            QFile log(sources.bankLogPath);
            if (!log.exists())
                break; // no connection logged yet
            if (!log.open(QIODevice::ReadOnly))
                fail(info.report, QStringLiteral("%1: %2").arg(QFileInfo(sources.bankLogPath).fileName(),
                                                               log.errorString()));
            else
                add(info.report, log.readAll());
            break;
        }
        case Report::Preferences:
            add(info.report, sources.preferencesText.toUtf8());
            break;
        case Report::Profile:
            add(info.report, sources.systemProfile.toUtf8());
            break;
        case Report::CrashLogs: {
            QString why;
            const std::optional<QByteArray> logs = crashLogs(sources.executable, &why, canceled);
            if (canceled())
                return stop();
            if (logs)
                add(info.report, *logs);
            else if (!why.isEmpty())
                fail(info.report, why);
            break;
        }
        case Report::AllErrors:
            add(info.report, sources.errorsText.toUtf8());
            break;
        case Report::LastPaymentFiles:
            addFolder(info.report, sources.lastPaymentFilesFolder);
            break;
        case Report::SchemaRejectedFiles:
            addFolder(info.report, sources.schemaRejectedFolder);
            break;
        case Report::BankRejectedFiles:
            addFolder(info.report, sources.bankRejectedFolder);
            break;
        }
    }

    // Documents added by hand, under the names the help desk knows ("Screenshot-2.png" for a second one).
    if (canceled())
        return stop();
    if (!request.userFiles.isEmpty())
        step(localizedMiscString(QStringLiteral("liveAgentPreparingStep"))
                 .arg(localizedMiscString(QStringLiteral("liveAgentFilesTitle"))));
    for (const QString& file : request.userFiles) {
        const QString wanted = ZVNHelpDeskManager::userFileName(file);
        QString name = wanted;
        for (int n = 2; result.members.contains(name); ++n) {
            const QFileInfo parts(wanted);
            name = parts.suffix().isEmpty()
                       ? QStringLiteral("%1-%2").arg(wanted).arg(n)
                       : QStringLiteral("%1-%2.%3").arg(parts.completeBaseName()).arg(n).arg(parts.suffix());
        }
        if (bundleMade && QFile::copy(file, QDir(bundle).filePath(name))) {
            result.members << name;
        } else {
            const QString why = QStringLiteral("%1: cannot be copied").arg(QFileInfo(file).fileName());
            result.failedReports << QFileInfo(file).fileName();
            result.failures << why;
        }
    }

    if (canceled())
        return stop();
    step(localizedMiscString(QStringLiteral("liveAgentPreparingArchive")));
    const QString message =
        ZVNHelpDeskManager::messageText(request, sources.systemVersion, result.failedReports);
    QString why;
    if (bundleMade && ZVNPain001ErrorHandler::writePrivateFile(
                          QDir(bundle).filePath(QStringLiteral("Message.txt")), message.toUtf8(), &why)) {
        result.members.prepend(QStringLiteral("Message.txt"));
        const QString zipPath = QDir(privateFolder).filePath(bundleName + QStringLiteral(".zip"));
        if (Archive::createZip(bundle, zipPath, &why)) {
            result.zipPath = zipPath;
            QFile::setPermissions(zipPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
    if (result.zipPath.isEmpty() && !why.isEmpty()) {
        result.failures << why;
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(why, desk_bundleContext);
    }

    result.subject = ZVNHelpDeskManager::mailSubject(request);
    // The mail carries the message; the request's data (the address typed in the form among them) stay in
    // the attached bundle, so the mail link used without xdg-email carries none of them.
    QStringList body{request.message.trimmed()};
    if (!request.versionsStamp.isEmpty())
        body << QString() << request.versionsStamp;
    body << QString() << QStringLiteral("Reference: ") + request.reference;
    if (!result.zipPath.isEmpty())
        body << localizedMiscString(QStringLiteral("liveAgentMailAttachmentNote"))
                    .arg(QFileInfo(result.zipPath).fileName());
    if (!result.failedReports.isEmpty())
        body << QString()
             << localizedMiscString(QStringLiteral("liveAgentErrorLogTitle")) +
                    result.failedReports.join(QStringLiteral(", "));
    result.body = body.join(QLatin1Char('\n'));
    if (canceled())
        return stop();
    return result;
}

bool ZVNHelpDeskBundle::openMail(Result& result) const
{
    // Without its bundle the request would reach the help desk without what the user chose to send.
    if (result.canceled || result.zipPath.isEmpty())
        return false;
    const MailOpener opener =
        mailOpener_ ? mailOpener_ : MailOpener(&ZVNPain001ErrorHandler::openMailWithAttachment);
    result.mailOpened =
        opener(result.mailbox, result.subject, result.body, result.zipPath, &result.mailArguments);
    return result.mailOpened;
}
