// Logic of the domestic bank transfer form (slip key "CC") and the base of the red bank slips (VB, EUROVB)
// and of the Swiss IBAN form (CH): the beneficiary's account or IBAN, the clearing number and the bank's
// name, postal code and town, filled from the clearing directory, the clearing search sheet, or a choice
// among the banks that share a clearing. The form hears only its own clearing field's announcements.
#pragma once

#include "slips/ZVNClearingFieldLogic.h"
#include "slips/ZVNClearingFormLogic.h"
#include "slips/ZVNClearingSearch.h"

#include <optional>

class SlipControllerCC : public ZVNClearingFormLogic
{
public:
    SlipControllerCC(ZVNClearingFormView& view, ZVNSlipDataSource* dataSource,
                     const ZVNClearingsManager* directory = nullptr);
    ~SlipControllerCC() override;

    // Listens to "ZVNFoundClearingsNotification" from this sender only (the form's clearing field).
    void observeClearingField(const void* clearingFieldSender);

    QStringList identifiers() const override;
    std::unique_ptr<FieldFormatter> formatterForIdentifier(const QString& identifier) const override;
    bool textShouldEndEditing(const QString& identifier) override;

    static QString clearingInIBAN(const QString& text);
    // The clearing button: a search on the clearing typed, or the sheet as it was left.
    void openClearingWindow();
    // A search on a clearing (the account's, or one named by the main window).
    virtual void openClearingWindowWithClearing(const QString& clearing);
    // The banks of the IBAN's institution, to choose from.
    void openClearingWindowWithFoundClearings(const ClearingEntries& entries);
    // The clearing field's announcement: nothing found (nullopt), one bank, or several to choose from.
    virtual void displayClearingsChoice(const std::optional<ClearingEntries>& entries);
    virtual void displayClearingSearchResult(const ClearingEntry& entry);
    ClearingEntries foundForClearing(const QString& clearing) const;

    ZVNClearingSearch& clearingSearch() { return m_search; }
    ZVNClearingSearch& correctClearingSearch() { return m_correctSearch; }
    const ZVNClearingsManager& directory() const;

    static QString benAccount() { return QStringLiteral("benAccount"); }
    static QString benClearing() { return QStringLiteral("benClearing"); }
    static QString bankName() { return QStringLiteral("bankName"); }
    static QString bankZip() { return QStringLiteral("bankZip"); }
    static QString bankCity() { return QStringLiteral("bankCity"); }
    static QString benCommunications() { return QStringLiteral("benCommunications"); }

protected:
    void beginClearingSheet(ZVNClearingSearch& search);
    void clearingSheetEnded(ZVNClearingSearch& search, bool chosen);

private:
    const ZVNClearingsManager* m_directory;
    ZVNClearingSearch m_search;
    ZVNClearingSearch m_correctSearch;
    quint64 m_observation = 0;
};
