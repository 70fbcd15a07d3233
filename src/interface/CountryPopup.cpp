#include "interface/CountryPopup.h"

#include <QComboBox>

void ComboBoxCountryPopup::removeAllItems()
{
    m_comboBox.clear();
}

void ComboBoxCountryPopup::addItemWithTitle(const QString& title)
{
    m_comboBox.addItem(title);
}

void ComboBoxCountryPopup::addSeparatorItem()
{
    m_comboBox.insertSeparator(m_comboBox.count());
}

void populateCountryComboBox(QComboBox& comboBox, const ZVNISOCountries& countries)
{
    ComboBoxCountryPopup popup(comboBox);
    countries.populateCountryPopup(popup);
}
