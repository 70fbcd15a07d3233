// The E-Documents tab's left pane: the drawn summaries of the own accounts per bank (the same boxes as the
// statements tab), under a title strip in the window's colour. A click on an account (or on "all
// accounts") chooses whose documents are listed; an arrow fetches the account's balance.
//
// Made by the window controller; main thread only.
#pragma once

#include <QWidget>
#include <functional>

class ZVNBanksAndAccountsSummariesViewController;
class ZVNData;

class EDocumentsDrawerController : public QWidget
{
    Q_OBJECT

public:
    EDocumentsDrawerController(std::function<ZVNData*()> data, std::function<void(const QString&)> updateBalance,
                               QWidget* parent = nullptr);
    ~EDocumentsDrawerController() override;

    ZVNBanksAndAccountsSummariesViewController* banksAndAccountsSummariesViewController() const
    {
        return summaries_;
    }
    // Shows the account (a number, IBAN, name, or "all") as chosen, without reporting it.
    void selectMyAccount(const QString& account);
    void refresh();

signals:
    // The user chose an account (its IBAN, or its name when it has none) or "all".
    void accountChosen(const QString& account);

private:
    class Delegate;
    ZVNBanksAndAccountsSummariesViewController* summaries_;
    Delegate* delegate_;
    std::function<ZVNData*()> data_;
};
