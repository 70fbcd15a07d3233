// What each of the two processes of the shared-files test changes in one of the small files every copy of
// the program on a database shares (the remembered logins, the e-documents request dates, the index of
// status reports), and how the test finds each change again. Shared by the child and the test.
#pragma once

#include "connection/ZVNPasswordManager.h"
#include "database/ZVNDatesForRequestsForEDocuments.h"
#include "statements/iso20022/ZVNPain002Manager.h"

#include <QString>
#include <QStringList>
#include <memory>

// One store of one kind ("PWM", "DatesForRequestsForEDocuments", "PAIN002_Index") loaded from its file,
// as a copy of the program holds it.
class SharedFilesWork
{
public:
    SharedFilesWork(const QString& kind, const QString& path) : kind_(kind)
    {
        ZVNPasswordManager::setCurrentBinderNameProvider([] { return QStringLiteral("Household"); });
        if (kind == QLatin1String("PWM")) {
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
        if (logins_)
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
        QStringList lost;
        for (int n = 0; n < count; ++n) {
            const QString key = QStringLiteral("%1-%2").arg(tag).arg(n);
            bool found = false;
            if (logins_)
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
    std::shared_ptr<ZVNPasswordManager> logins_;
    std::unique_ptr<ZVNDatesForRequestsForEDocuments> dates_;
    std::unique_ptr<ZVNPain002Manager> index_;
};
