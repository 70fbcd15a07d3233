// Payment lists dropped on a binder: a semicolon list (".csv") becomes beneficiary templates, a tab list
// (".ovzvvpcc") becomes current payments. Each import is one step to undo, and its result names every line
// that did not come in, so that every line of the file is accounted for.
#pragma once

#include "ZVNPaymentsImporter.h"

#include <QList>
#include <QString>

class ZVNDocument;

struct ZVNListImportResult
{
    enum class Kind { Beneficiaries, Payments };
    Kind kind = Kind::Payments;
    QString fileName;
    QString error; // the file gave nothing: the reason; the binder is untouched
    int dataLines = 0;
    int added = 0;
    int replaced = 0; // lines replaced by a later line of the same beneficiary
    QList<ZVNPaymentsImporter::LeftOutLine> leftOut;
};

namespace ZVNPaymentListImports {

bool isPaymentsListPath(const QString& path);
bool isVPCCPath(const QString& path);

// Lists beyond this size are refused before anything is read.
constexpr qint64 maximumListSize = ZVNPaymentsImporter::maximumListFileSize;

ZVNListImportResult importPaymentsListAtPath(ZVNDocument& document, const QString& path);
ZVNListImportResult importVPCCAtPath(ZVNDocument& document, const QString& path);

// The result alert's title and text: the counts, then each line left out with its number and reason.
QString resultTitle(const ZVNListImportResult& result);
QString resultText(const ZVNListImportResult& result);

} // namespace ZVNPaymentListImports
