// The status numbers of payments and the groups other parts ask about. The payment computes and stores its
// status (Payment::calculatedStatus, Payment::updateStatus); the application controller gives each number
// its label and icon, and derives the e-bill (17-21) and recurring (22-26) display variants, never stored.
#pragma once

namespace PaymentStatus {

enum : int {
    Incomplete = 0,
    Complete = 1,
    Exportable = 2,
    OpticalIncomplete = 3,
    OpticalComplete = 4,
    OpticalExportable = 5,
    SalaryIncomplete = 6,
    SalaryComplete = 7,
    SalaryExportable = 8,
    SalaryOpticalIncomplete = 9,
    SalaryOpticalComplete = 10,
    SalaryOpticalExportable = 11,
    Exported = 12,
    AccExported = 13,
    Refused = 14,
    RefusedAccExported = 15,
    Deprecated = 16,
    QRCodeError = 27,
};

// 2, 5, 8 and 11.
inline bool isExportable(int status)
{
    return status == Exportable || status == OpticalExportable || status == SalaryExportable ||
           status == SalaryOpticalExportable;
}
// 14 and 15.
inline bool isRefused(int status)
{
    return status == Refused || status == RefusedAccExported;
}
// A current status moved between the ordinary (0-2) and the salary (6-8) states; others unchanged.
inline int salaryMapped(int status, bool salary)
{
    if (status >= Incomplete && status <= Exportable)
        return salary ? status + 6 : status;
    if (status >= SalaryIncomplete && status <= SalaryExportable)
        return salary ? status : status - 6;
    return status;
}

} // namespace PaymentStatus
