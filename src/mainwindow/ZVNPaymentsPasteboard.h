// How payments leave a payments table for the clipboard, a drag or another program, and how they come back:
// the dragged-payments file (".ZVDrag", the keyed archive of the payments in row order), the clipboard's
// three forms (the archive under "ZVNPaymentPBType", the file's URL, a plain text), and the
// "PDFRefClipboard" list that lets pasted payments find their bills.
//
// Dragged files are written into a fresh folder of random name inside a folder of this user that no one
// else may enter, so another user of the machine can neither guess the file's path nor put a file of his
// own there; the file itself keeps the name the user sees (the beneficiary's). Whatever comes back from a
// clipboard or a drop is read against the dragged payments' allow-list and limits (DraggedPayments).
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>
#include <optional>

class Payment;
class QMimeData;
using PaymentList = QList<std::shared_ptr<Payment>>;

namespace ZVNPaymentsPasteboard {

// The clipboard form of the payments' archive ("ZVNPaymentPBType").
QString paymentsMimeType();

// "<beneficiary>.ZVDrag" for one payment, "<beneficiary>,etc.ZVDrag" for several, "???" standing for a
// missing name and for no payment; every "/" (and any other character a file name cannot hold) becomes a
// blank.
QString draggedFileNameForPayments(const PaymentList& payments);

// The folder of this user's dragged files below `temporaryFolder` ("zolvan-drags-<uid>", mode 0700, made
// when missing). A null text, and the reason, when the folder is a link, someone else's, or cannot be
// made private.
QString privateDragFolder(const QString& temporaryFolder, QString* error = nullptr);

// Writes the archive as `fileName` into a new private folder of random name inside privateDragFolder and
// answers the file's path; a null text and the reason when it cannot be written. Folders of earlier drags
// older than a day are removed on the way.
QString writeDraggedPaymentsFile(const QByteArray& archive, const QString& fileName,
                                 const QString& temporaryFolder, QString* error = nullptr);

// The least plain text of payments for other programs: one line per payment, beneficiary, currency and
// amount, date, separated by tabs.
QString plainTextForPayments(const PaymentList& payments);

// The clipboard's content for the payments: the archive under paymentsMimeType, the file's URL and the
// text. Null when there is no archive.
std::unique_ptr<QMimeData> mimeDataWithPayments(const QByteArray& archive, const QString& filePath,
                                                const QString& plainText);

// The payments held by a clipboard or a drop: from paymentsMimeType, else from the ".ZVDrag" files among
// its URLs. Null, and the reason, when it holds none or they are refused (a class outside the allow-list,
// an archive too big or too deep, a file of another kind).
std::optional<PaymentList> paymentsFromMimeData(const QMimeData& mimeData, QString* error = nullptr);

// "PDFRefClipboard": payment serial (as text) -> file name of its bill, an XML property list.
bool writePdfReferenceClipboard(const QMap<QString, QString>& references, const QString& path,
                                QString* error = nullptr);
// Null when the file is missing or is no such list.
std::optional<QMap<QString, QString>> readPdfReferenceClipboard(const QString& path);

} // namespace ZVNPaymentsPasteboard
