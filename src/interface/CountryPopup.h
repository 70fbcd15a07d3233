// The country pop-up of slip forms and the beneficiaries manager as a combo box: the country list fills it
// through CountryPopupTarget.
#pragma once

#include "rules/ZVNISOCountries.h"

class QComboBox;

class ComboBoxCountryPopup : public CountryPopupTarget
{
public:
    explicit ComboBoxCountryPopup(QComboBox& comboBox) : m_comboBox(comboBox) {}
    void removeAllItems() override;
    void addItemWithTitle(const QString& title) override;
    void addSeparatorItem() override;

private:
    QComboBox& m_comboBox;
};

// Fills the combo box with the title, a separator and every country of the list.
void populateCountryComboBox(QComboBox& comboBox, const ZVNISOCountries& countries);
