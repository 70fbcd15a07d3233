// The three import sheets on the frame of ZVNImportSheet: PayMaker Mac (a data package: the folder holding
// "debitAccounts.data" and "payments.data"), QuickPay (its export folder) and UBS Pay (its data folder, with
// a pane that matches each debit account the tables lack, one by one). Each runs its conversion on a worker
// thread and adds the results on the main thread as one undo step. And the File menu items that open them.
#pragma once

#include "paymentfiles/ui/ZVNImportSheet.h"

#include <memory>

class PayMakerMacConverter;
class QComboBox;
class QuickPayConverter;
class UBSPayImport;
class ZVNWindowController;

class ZVNImportPayMakerMacSheet : public ZVNImportSheet
{
    Q_OBJECT

public:
    ZVNImportPayMakerMacSheet(ZVNDocument& document, QWidget* parent);
    ~ZVNImportPayMakerMacSheet() override;
    // Closing the sheet (Escape) stops a running conversion as its Cancel does.
    void reject() override;

protected:
    void convertFolder(const QString& folder) override;

private:
    // The wait pane's Cancel: the running conversion stops at its next check and adds nothing; the sheet
    // closes at once.
    void cancelConversion();

    std::shared_ptr<PayMakerMacConverter> running_;
};

class ZVNImportQuickPaySheet : public ZVNImportSheet
{
    Q_OBJECT

public:
    ZVNImportQuickPaySheet(ZVNDocument& document, QWidget* parent);
    // Where the rejects file goes (the desktop unless a test says otherwise).
    QString rejectsFolder;

protected:
    void convertFolder(const QString& folder) override;
};

class ZVNImportUBSPaySheet : public ZVNImportSheet
{
    Q_OBJECT

public:
    ZVNImportUBSPaySheet(ZVNDocument& document, QWidget* parent);
    ~ZVNImportUBSPaySheet() override;
    void start() override;

    // The match pane's parts: the account text, "n / m", the pop-up and its OK.
    QString accountToMatch() const;
    QString matchCount() const;
    QComboBox* matchPopup() const { return matchPopup_; }
    QPushButton* matchOKButton() const { return matchOK_; }
    void okMapping();

protected:
    void convertFolder(const QString& folder) override;

private:
    void conversionFinished(int status);
    void setupPopup();
    void updateMatchCount();
    void updateUI();

    std::unique_ptr<UBSPayImport> import_;
    QLabel* accountToMatchField_ = nullptr;
    QLabel* matchCountField_ = nullptr;
    QComboBox* matchPopup_ = nullptr;
    QLabel* matchProblemField_ = nullptr; // why the last choice matched nothing
    QPushButton* matchOK_ = nullptr;
};
