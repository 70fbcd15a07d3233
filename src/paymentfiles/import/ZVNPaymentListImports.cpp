#include "ZVNPaymentListImports.h"

#include "ZVNVPCCImport.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentCommands.h"
#include "foundation/Localization.h"
#include "platform/NotificationCenter.h"

#include <QFileInfo>
#include <QUndoStack>

namespace {

QString importsText(const char* key)
{
    return localizedStringFromTable(QStringLiteral("LocalizedImports"), QString::fromLatin1(key));
}

// The bytes of a dropped list, or the reason it cannot be read in the user's words.
std::optional<QByteArray> listBytes(const QString& path, QString* error)
{
    using ListFileFailure = ZVNPaymentsImporter::ListFileFailure;
    ListFileFailure failure = ListFileFailure::None;
    auto bytes = ZVNPaymentsImporter::readListFile(path, &failure, error);
    if (failure == ListFileFailure::NotAFile)
        *error = importsText("listNotAFile");
    else if (failure == ListFileFailure::TooLarge)
        *error = importsText("listTooLarge");
    return bytes;
}

} // namespace

namespace ZVNPaymentListImports {

bool isPaymentsListPath(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0;
}

bool isVPCCPath(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("ovzvvpcc"), Qt::CaseInsensitive) == 0;
}

ZVNListImportResult importPaymentsListAtPath(ZVNDocument& document, const QString& path)
{
    ZVNListImportResult result;
    result.kind = ZVNListImportResult::Kind::Beneficiaries;
    result.fileName = QFileInfo(path).fileName();
    const auto bytes = listBytes(path, &result.error);
    if (!bytes)
        return result;
    ZVNPaymentsImporter importer;
    importer.parseString(ZVNPaymentsImporter::textOfListData(*bytes));
    result.dataLines = importer.dataLinesCount();
    result.replaced = importer.replacedLinesCount();
    result.leftOut = importer.leftOutLines();
    const auto records = importer.paymentsDictionaries().values();
    result.added = records.isEmpty() ? 0 : document.addImportedPaymentsDictionaries(records);
    return result;
}

ZVNListImportResult importVPCCAtPath(ZVNDocument& document, const QString& path)
{
    ZVNListImportResult result;
    result.kind = ZVNListImportResult::Kind::Payments;
    result.fileName = QFileInfo(path).fileName();
    ZVNVPCCImport importer(path);
    const PaymentList payments = importer.payments();
    switch (importer.failure()) {
    case ZVNVPCCImport::Failure::None:
        break;
    case ZVNVPCCImport::Failure::NotAFile:
        result.error = importsText("listNotAFile");
        return result;
    case ZVNVPCCImport::Failure::TooLarge:
        result.error = importsText("listTooLarge");
        return result;
    case ZVNVPCCImport::Failure::NotUTF8:
        result.error = importsText("listNotUTF8");
        return result;
    case ZVNVPCCImport::Failure::Unreadable:
        result.error = importer.error();
        return result;
    }
    result.dataLines = importer.dataLinesCount();
    result.leftOut = importer.leftOutLines();
    result.added = int(payments.size());
    if (!payments.isEmpty()) {
        // As they stand in the list: no automatic items are applied to them.
        document.undoStack().push(new ZVNAddPaymentsCommand(document, payments, -1,
                                                            ZVNDocumentCommand::Announce::Nothing,
                                                            importsText("undoImportPayments")));
    }
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNPaymentAddedNotification"));
    return result;
}

QString resultTitle(const ZVNListImportResult& result)
{
    if (!result.error.isEmpty())
        return importsText("listRefusedTitle").arg(result.fileName);
    return importsText(result.leftOut.isEmpty() ? "listImportedTitle" : "listImportedWithLeftOutTitle")
        .arg(result.fileName);
}

QString resultText(const ZVNListImportResult& result)
{
    if (!result.error.isEmpty())
        return result.error;
    const bool beneficiaries = result.kind == ZVNListImportResult::Kind::Beneficiaries;
    QStringList parts;
    parts << localizedPluralStringFromTable(QStringLiteral("LocalizedImports"),
                                            beneficiaries ? QStringLiteral("listBeneficiariesAdded")
                                                          : QStringLiteral("listPaymentsAdded"),
                                            result.added)
                 .arg(result.dataLines);
    if (result.replaced > 0)
        parts << localizedPluralStringFromTable(QStringLiteral("LocalizedImports"),
                                                QStringLiteral("listLinesReplaced"), result.replaced);
    if (!result.leftOut.isEmpty()) {
        parts << localizedPluralStringFromTable(QStringLiteral("LocalizedImports"),
                                                QStringLiteral("listLinesLeftOut"), result.leftOut.size());
        // A long list is cut: the first lines tell the pattern, the count tells the rest.
        constexpr int shown = 30;
        for (int i = 0; i < result.leftOut.size() && i < shown; ++i)
            parts << QStringLiteral("• ") + ZVNPaymentsImporter::reasonText(result.leftOut.at(i));
        if (result.leftOut.size() > shown)
            parts << importsText("listMoreLeftOut").arg(result.leftOut.size() - shown);
    }
    return parts.join(QLatin1Char('\n'));
}

} // namespace ZVNPaymentListImports
