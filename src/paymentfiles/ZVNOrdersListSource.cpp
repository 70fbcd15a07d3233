#include "paymentfiles/ZVNOrdersListSource.h"

#include "model/PaymentsFile.h"

QVariantMap ZVNOrdersListSource::filesDictionaryForTelebankingContract(const QString& contract) const
{
    QVariantMap files;
    if (contract.isEmpty())
        return files;
    for (const auto& file : paymentsFilesForTelebankingContract(contract))
        if (file)
            files.insert(file->wantsUpload() ? QStringLiteral("1") : QStringLiteral("0"), file->fileName());
    return files;
}
