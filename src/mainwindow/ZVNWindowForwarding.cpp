#include "mainwindow/ZVNWindowForwarding.h"

namespace ZVNWindowForwarding {

namespace {

struct WindowForwardingRow
{
    const char* action;
    Target target;
    const char* onlyOnTab; // null: whatever tab is shown
    bool passesSender;
};

// The statements' own commands act on the entries shown, so they go only while that tab is; the account
// commands and the e-documents' commands act on the choice kept in their views and go from anywhere.
constexpr WindowForwardingRow windowForwardingRows[] = {
    {"flagEntryYES:", Target::Statements, "accountsAbstracts", true},
    {"flagEntryNO:", Target::Statements, "accountsAbstracts", true},
    {"exportAbstractsToExcel:", Target::Statements, "accountsAbstracts", true},
    {"discardFilesForSelectedAccount:", Target::Statements, nullptr, true},
    {"reparseEntriesForSelectedAccount:", Target::Statements, nullptr, true},
    {"discardAvailabeFilesOnServerForSelectedAccount:", Target::Statements, nullptr, true},
    {"resetAccountForBankConnection:", Target::Statements, nullptr, true},
    {"flagAsSeen:", Target::EDocuments, nullptr, true},
    {"flagAsUnseen:", Target::EDocuments, nullptr, true},
    {"exportEDocuments:", Target::EDocuments, nullptr, true},
    {"importEDocuments:", Target::EDocuments, nullptr, true},
    {"fileEDocumentsIntoDebitAdvice:", Target::EDocuments, nullptr, true},
    {"fileEDocumentsIntoCreditAdvice:", Target::EDocuments, nullptr, true},
    {"fileEDocumentsIntoExtract:", Target::EDocuments, nullptr, true},
    {"fileEDocumentsIntoOther:", Target::EDocuments, nullptr, true},
    {"setupEDocumentsMenu", Target::Application, nullptr, false},
    {"setupManageBeneficiariesMenu", Target::Application, nullptr, false},
    {"setupManagePaymentsMenu", Target::Application, nullptr, false},
    {"exportPaymentsToExcel:", Target::ArchivedList, nullptr, false},
    {"switchGraph:", Target::ArchivesPane, nullptr, true},
    {"showOrderForPayment:", Target::ArchivesPane, "donePayments", true},
};

} // namespace

Route routeForCommand(const QString& action, const QString& selectedTab)
{
    for (const WindowForwardingRow& row : windowForwardingRows) {
        if (action != QLatin1String(row.action))
            continue;
        if (row.onlyOnTab && selectedTab != QLatin1String(row.onlyOnTab))
            return {};
        return {row.target, row.passesSender};
    }
    return {};
}

} // namespace ZVNWindowForwarding
