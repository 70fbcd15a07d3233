// The domestic bank transfer (slip key "CC") and the base of the red bank slips (VB, EUROVB) and of the
// Swiss IBAN form (CH): the beneficiary's account or IBAN, the message, the clearing number and the bank's
// name, postal code and town, filled from the clearing directory, from the clearing search sheet, or from
// a choice among the banks that share a clearing. The form hears only its own clearing field's
// announcements (a form not on screen must not write its bank into a payment of another kind).
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipControllerVAbstract.h"
#include "slips/ZVNClearingSearch.h"

#include <memory>
#include <optional>

class ZVNClearingsManager;

class SlipControllerCC : public SlipControllerVAbstract
{
    Q_OBJECT
public:
    enum CCTag {
        TagBankName = 9,
        TagBankZip = 10,
        TagBankCity = 14,
        TagBenClearing = 15,
    };

    explicit SlipControllerCC(QObject* parent = nullptr);
    ~SlipControllerCC() override;

    // The bank directory the form searches (the shared one unless a test gives another; it must outlive
    // the form).
    void setClearingsDirectory(const ZVNClearingsManager* directory);
    const ZVNClearingsManager& directory() const;

    void setIdentifiersFileName() override;
    QString nibName() const override { return QStringLiteral("Slip") + slipKey(); }
    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinBlanc5"); }
    QList<int> townTags() const override { return {TagCity, TagBankCity}; }
    QList<int> readingOrder() const override;
    int postAccountField() const override { return noTag; }
    int clearingFieldTag() const override { return TagBenClearing; }
    // Listens to "ZVNFoundClearingsNotification" from this sender only (the form's clearing field).
    void observeClearingField(const void* sender) override;

    bool controlTextShouldEndEditing(int tag) override;
    // A stored IBAN is compact; people read it in groups of four, as they type it. Only shown so.
    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;

    static QString clearingInIBAN(const QString& text);
    // A search on a clearing (the account's, or one named by the main window).
    void openClearingWindowWithClearing(const QString& clearing) override;
    // The clearing button: a search on the clearing typed, or the sheet as it was left.
    void openClearingWindow();
    // The banks of the IBAN's institution, to choose from.
    void openClearingWindowWithFoundClearings(const ClearingEntries& entries);
    // The clearing field's announcement: nothing found (nullopt), one bank, or several to choose from.
    virtual void displayClearingsChoice(const std::optional<ClearingEntries>& entries);
    virtual void displayClearingSearchResult(const ClearingEntry& entry);

    ZVNClearingSearch& clearingSearch() { return *search_; }
    ZVNClearingSearch& correctClearingSearch() { return *correctSearch_; }

protected:
    QString slipKey() const override { return QStringLiteral("CC"); }
    void setupFormatters() override;
    void beginClearingSheet(ZVNClearingSearch& search);
    // An IBAN is stored compact, as the payment file and the other forms read it.
    QVariant valueToCommitForField(int tag, const QString& identifier) override;

private:
    void clearingSheetEnded(ZVNClearingSearch& search, bool chosen);
    void makeSearches();

    const ZVNClearingsManager* directory_ = nullptr;
    std::unique_ptr<ZVNClearingSearch> search_;
    std::unique_ptr<ZVNClearingSearch> correctSearch_;
    quint64 observation_ = 0;
};
