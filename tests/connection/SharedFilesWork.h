// What each of the two processes of the shared-files test changes in one of the files every copy of the
// program on a database shares (the remembered logins, the e-documents request dates, the index of status
// reports, the shared bank log), and how the test finds each change again. Shared by the child and the test.
#pragma once

#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNPasswordManager.h"
#include "database/ZVNDatesForRequestsForEDocuments.h"
#include "statements/iso20022/ZVNPain002Manager.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <memory>

// One store of one kind ("PWM", "DatesForRequestsForEDocuments", "PAIN002_Index", "SharedBankLogs.plist")
// loaded from its file, as a copy of the program holds it.
class SharedFilesWork
{
    class LogStore : public ZVNBankConnectionLog::Store
    {
    public:
        explicit LogStore(const QString& path) : path_(path) {}
        QString binderLog() const override { return text_; }
        void setBinderLog(const QString& text) override { text_ = text; }
        QString binderName() const override { return QStringLiteral("Household"); }
        QString sharedLogPath() const override { return path_; }

    private:
        QString path_;
        QString text_;
    };

public:
    SharedFilesWork(const QString& kind, const QString& path) : kind_(kind), path_(path)
    {
        ZVNPasswordManager::setCurrentBinderNameProvider([] { return QStringLiteral("Household"); });
        if (kind == QLatin1String("SharedBankLogs.plist")) {
            logStore_ = std::make_unique<LogStore>(path);
            log_ = std::make_unique<ZVNBankConnectionLog>(logStore_.get());
        } else if (kind == QLatin1String("PWM")) {
            logins_ = ZVNPasswordManager::loadFromFile(path);
        } else if (kind == QLatin1String("DatesForRequestsForEDocuments")) {
            dates_ = std::make_unique<ZVNDatesForRequestsForEDocuments>(path);
        } else {
            index_ = std::make_unique<ZVNPain002Manager>(path);
            index_->load();
        }
    }

    // The change number `n` of the copy `tag`.
    void change(const QString& tag, int n)
    {
        const QString key = QStringLiteral("%1-%2").arg(tag).arg(n);
        if (log_) {
            // Saved as the application saves it: on the turn of the event loop after the entry.
            log_->logBankMessageOfTypeForBank(QStringLiteral("<%1>").arg(key), 3, QStringLiteral("BCV"));
            QCoreApplication::processEvents();
        } else if (logins_)
            logins_->storeLoginForBankIbanLoginNumber(key, QStringLiteral("BCV"), tag, n);
        else if (dates_)
            dates_->addToDateForBankAccountFile(QStringLiteral("01.02.2026"), QStringLiteral("BCV"), tag,
                                                key + QStringLiteral(".pdf"));
        else
            index_->addMsgIdDatestamp(key, QStringLiteral("2026-02-01T10:00:00"));
    }

    // The changes of `tag` up to `count` that this copy does not find (the index read again first, as the
    // intake does before it asks).
    QStringList missing(const QString& tag, int count) const
    {
        if (index_)
            index_->load();
        const QString logged =
            log_ ? ZVNBankConnectionLog::readSharedLog(path_).value(QStringLiteral("Household")) : QString();
        QStringList lost;
        for (int n = 0; n < count; ++n) {
            const QString key = QStringLiteral("%1-%2").arg(tag).arg(n);
            bool found = false;
            if (log_)
                found = logged.contains(QStringLiteral("<%1>").arg(key));
            else if (logins_)
                found = logins_->loginForBankIbanLoginNumber(QStringLiteral("BCV"), tag, n) == key;
            else if (dates_)
                found = dates_->datesForRequestsForEDocuments()
                            .value(QStringLiteral("BCV"))
                            .toMap()
                            .value(tag)
                            .toMap()
                            .contains(key + QStringLiteral(".pdf"));
            else
                found = index_->hasFileBeenDownloadedWithMsgIdDatestamp(key, QStringLiteral("2026-02-01T10:00:00"));
            if (!found)
                lost << key;
        }
        return lost;
    }

private:
    QString kind_;
    QString path_;
    std::unique_ptr<LogStore> logStore_;
    std::unique_ptr<ZVNBankConnectionLog> log_;
    std::shared_ptr<ZVNPasswordManager> logins_;
    std::unique_ptr<ZVNDatesForRequestsForEDocuments> dates_;
    std::unique_ptr<ZVNPain002Manager> index_;
};
