// The logic of the clearing search sheet: the search text, the criterion (clearing number, bank name, or
// town and postal code), the entries found in the bank directory, their order, and the entry the user
// chose. The bank-transfer forms and the own-accounts editor own one each and reuse it for every opening;
// the sheet widget (ui/WindowClearingController) only shows this state and forwards the user's actions.
// Main thread only.
#pragma once

#include "rules/ClearingEntry.h"

#include <QStringList>
#include <functional>

class ZVNClearingsManager;

class ZVNClearingSearch
{
public:
    // The criterion is the tag of the popup's item.
    enum Criterion { ByClearing = 0, ByBankName = 1, ByTownAndZip = 2 };

    // Searches `directory`, or the shared directory when none is given (looked up on first use).
    explicit ZVNClearingSearch(const ZVNClearingsManager* directory = nullptr);

    // The sound the sheet makes when there is nothing to search or nothing was found, and the table's
    // reload; both optional.
    void setBeepHandler(std::function<void()> handler) { m_beep = std::move(handler); }
    void setReloadHandler(std::function<void()> handler) { m_reload = std::move(handler); }

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text) { m_searchText = text; }
    int criterion() const { return m_criterion; }
    void setCriterion(int criterion) { m_criterion = criterion; }

    // The search button: false (after a beep) for an empty text; an unknown criterion only empties the list.
    bool search();
    // A clearing number given by a form: the criterion becomes the clearing number, the text shows it and
    // its entries are listed. False (after a beep) for a missing or empty text.
    bool searchClearing(const QString& clearing);
    // Entries already found (several banks of one clearing), shown as given.
    void displayFound(const ClearingEntries& entries);
    // An empty list and text, the criterion back on the bank name (the popup's second item).
    void clearAll();
    // The directory's entries for the text under the keys, sorted for the criterion; a beep when none.
    void setupDataSourceWithForTags(const QString& text, const QStringList& keys);
    // By short bank name when searching by town, else by town; stable, so ties keep the directory order.
    void sortDatasourceForChosenCriteria();
    static QStringList keysForCriterion(int criterion);

    // The table: one row per entry, a column per entry key.
    const ClearingEntries& dataSource() const { return m_dataSource; }
    int numberOfRows() const { return int(m_dataSource.size()); }
    QString valueForColumnRow(const QString& columnKey, int row) const;

    // The entry of the row becomes the chosen clearing; a row outside the list is written to the error log
    // ("rowIndex < 0") and answers false, the sheet stays up.
    bool chooseClearing(int row);
    const ClearingEntry& chosenClearing() const { return m_chosenClearing; }
    void setChosenClearing(const ClearingEntry& entry) { m_chosenClearing = entry; }

private:
    const ZVNClearingsManager& directory() const;
    void beep() const;
    void reload() const;

    const ZVNClearingsManager* m_directory;
    QString m_searchText;
    int m_criterion = ByBankName;
    ClearingEntries m_dataSource;
    ClearingEntry m_chosenClearing;
    std::function<void()> m_beep;
    std::function<void()> m_reload;
};
