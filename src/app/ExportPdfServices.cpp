#include "app/ExportPdfServices.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNBankConnectionLog.h"
#include "database/ZVNDocumentsManager.h"
#include "model/Payment.h"
#include "platform/AtomicFile.h"
#include "platform/Decimal.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

void ExportPdfServices::logBankMessageOfTypeForBank(const QString& message, int type,
                                                    const QString& bank) const
{
    if (ZVNBankConnectionLog* log = ZVNBankConnectionLog::installed())
        log->logBankMessageOfTypeForBank(message, type, bank);
}

BinderData* ExportPdfServices::currentBinderData() const
{
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    return document ? &document->zvnData() : nullptr;
}

QByteArray ExportPdfServices::paymentsAsPdfDocument(const QList<std::shared_ptr<Payment>>& payments,
                                                    const QString& documentsName, const QString& title,
                                                    QString* error) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) {
        if (error)
            *error = buffer.errorString();
        return QByteArray();
    }
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72);
        writer.setTitle(title);
        writer.setCreator(documentsName);
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("The PDF could not be started.");
            return QByteArray();
        }
        const int left = 48;
        const int width = writer.width() - 2 * left;
        const int lineHeight = 16;
        const int bottom = writer.height() - 48;
        int y = 56;
        QFont font = painter.font();
        font.setPointSize(13);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(left, y, title);
        y += 2 * lineHeight;
        font.setPointSize(9);
        font.setBold(false);
        painter.setFont(font);
        Decimal total;
        for (const auto& payment : payments) {
            if (y > bottom) {
                writer.newPage();
                y = 56;
            }
            const QString left1 = payment->dateString() + QStringLiteral("   ") + payment->beneficiary();
            const QString account = payment->benAccount();
            painter.drawText(QRect(left, y - lineHeight + 4, width * 5 / 10, lineHeight), Qt::AlignLeft,
                             left1);
            painter.drawText(QRect(left + width * 5 / 10, y - lineHeight + 4, width * 3 / 10, lineHeight),
                             Qt::AlignLeft, account);
            painter.drawText(QRect(left + width * 8 / 10, y - lineHeight + 4, width * 2 / 10, lineHeight),
                             Qt::AlignRight,
                             payment->currency() + QLatin1Char(' ') + payment->printedAmountString());
            total = total + payment->amountAsDecimalNumber();
            y += lineHeight;
        }
        y += lineHeight;
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRect(left, y - lineHeight + 4, width, lineHeight), Qt::AlignRight,
                         QStringLiteral("%1 / %2")
                             .arg(payments.size())
                             .arg(total.toString(2, Decimal::RoundingMode::Bankers)));
        painter.end();
    }
    return bytes;
}

bool ExportPdfServices::writePaymentsAsPdf(const QList<std::shared_ptr<Payment>>& payments,
                                           const QString& documentsName, const QString& title,
                                           const QString& path, QString* error) const
{
    const QByteArray bytes = paymentsAsPdfDocument(payments, documentsName, title, error);
    if (bytes.isEmpty())
        return false;
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
