// The label and small icon that the payment lists, the bills indexer and the printed lists show for a
// payment's status number (0 to 27), with the status's e-bill and recurring display variants and the icon of
// an archived payment chosen by its bank status report. One table; the icons are resources
// (":/icons/status/<name>.svg"), drawn once per name and size and kept for the run. Main thread.
#pragma once

#include <QImage>
#include <QString>

namespace PaymentStatusDisplay {

// Image names of the status table; a null text for status -1.
QString iconNameForStatus(qint64 status);
QString iconNameForStatusRecurring(qint64 status);
// Archived payments: by the ISO status of the last status report (1 accepted, 2 partly accepted,
// 3 accepted with change, 4 rejected, 5 technically accepted, 0, -1 and -2 none or unknown).
QString iconNameForIsoStatusPaymentStatusIsRecurring(qint64 isoStatus, qint64 status, bool isRecurring);

// The label key of the status table (a null text for -1) and the label shown: a blank, then the text of the
// key in the interface language; a null text for -1.
QString labelKeyForStatus(qint64 status);
QString labelForStatus(qint64 status);
// The label of the recurring variant when recurring and no e-bill, else of the status itself.
QString labelForIsoStatusPaymentStatusIsRecurringIsEBill(qint64 isoStatus, qint64 status, bool isRecurring,
                                                         bool isEBill);

// The variants a status is shown as for an e-bill and for a recurring payment; 0 outside 0 to 27.
qint64 eBillStatusForStatus(qint64 status);
qint64 recurringStatusForStatus(qint64 status);

// The icons themselves (null images where the name is null). `size` is the edge in device pixels.
QImage imageNamed(const QString& name, int size = 16);
QImage imageForStatus(qint64 status, int size = 16);
QImage imageForStatusRecurring(qint64 status, int size = 16);
QImage imageForIsoStatusPaymentStatusIsRecurring(qint64 isoStatus, qint64 status, bool isRecurring,
                                                 int size = 16);
// Every image name the table uses, for loading them all at start-up and for the tests.
QStringList iconNames();
void loadIcons(int size = 16);

} // namespace PaymentStatusDisplay
