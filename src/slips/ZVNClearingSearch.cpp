/*
 * Turns a text and a criterion into entry keys, asks the bank directory for matches and keeps
 * them, sorted, as the list the table reads. Both searches empty the list and reload before
 * looking anything up, then share one fill step that beeps on no hit, sorts and reloads again. The
 * sort reads the current criterion, so that has to be set before the fill. A chosen row is copied
 * out of the list, so the choice outlives the next search.
 */
#include "slips/ZVNClearingSearch.h"

#include "foundation/CollectionExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "rules/ZVNClearingsManager.h"

#include <QVariantMap>
#include <algorithm>

namespace {
QVariantMap clearingSearchAsVariantMap(const ClearingEntry& entry)
{
    QVariantMap map;
    for (auto it = entry.cbegin(); it != entry.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}
} // namespace

ZVNClearingSearch::ZVNClearingSearch(const ZVNClearingsManager* directory) : m_directory(directory) {}

const ZVNClearingsManager& ZVNClearingSearch::directory() const
{
    // Without a directory of its own, the object asks for the shared one at each call and does not
    // store it.
    return m_directory ? *m_directory : ZVNClearingsManager::sharedClearingsManager();
}

void ZVNClearingSearch::beep() const
{
    if (m_beep)
        m_beep();
}

void ZVNClearingSearch::reload() const
{
    if (m_reload)
        m_reload();
}

QStringList ZVNClearingSearch::keysForCriterion(int criterion)
{
    switch (criterion) {
    case ByClearing:
        return {ClearingKeys::clearing};
    case ByBankName:
        return {ClearingKeys::bank, ClearingKeys::bankShort};
    case ByTownAndZip:
        return {ClearingKeys::city, ClearingKeys::zip};
    default:
        return {};
    }
}

bool ZVNClearingSearch::search()
{
    if (m_searchText.isEmpty()) {
        beep();
        return false;
    }
    const QStringList keys = keysForCriterion(m_criterion);
    m_dataSource.clear();
    reload();
    // The old list is already gone here: a criterion of 7 leaves an empty table and still answers
    // true, without a beep.
    if (keys.isEmpty())
        return true;
    setupDataSourceWithForTags(m_searchText, keys);
    return true;
}

bool ZVNClearingSearch::searchClearing(const QString& clearing)
{
    if (clearing.isEmpty()) {
        beep();
        return false;
    }
    // Set before the fill, because the sort picks its order from it; a search by clearing number
    // lists its hits by town.
    m_criterion = ByClearing;
    m_dataSource.clear();
    reload();
    m_searchText = clearing;
    setupDataSourceWithForTags(clearing, keysForCriterion(ByClearing));
    return true;
}

void ZVNClearingSearch::displayFound(const ClearingEntries& entries)
{
    m_dataSource = entries;
    reload();
}

void ZVNClearingSearch::clearAll()
{
    m_dataSource.clear();
    m_searchText = QString();
    m_criterion = ByBankName;
    reload();
}

void ZVNClearingSearch::setupDataSourceWithForTags(const QString& text, const QStringList& keys)
{
    m_dataSource = directory().foundForValueTags(text, keys);
    if (m_dataSource.isEmpty())
        beep();
    sortDatasourceForChosenCriteria();
    reload();
}

void ZVNClearingSearch::sortDatasourceForChosenCriteria()
{
    const bool byBank = m_criterion == ByTownAndZip;
    QList<std::pair<QVariantMap, ClearingEntry>> keyed;
    keyed.reserve(m_dataSource.size());
    // Each entry gets its map once, before sorting, so that the comparisons need not rebuild it
    // each time.
    for (const ClearingEntry& entry : std::as_const(m_dataSource))
        keyed.append({clearingSearchAsVariantMap(entry), entry});
    std::stable_sort(keyed.begin(), keyed.end(), [byBank](const auto& a, const auto& b) {
        const int order =
            byBank ? compareWithBankShortKey(a.first, b.first) : compareWithCityKey(a.first, b.first);
        return order < 0;
    });
    m_dataSource.clear();
    for (const auto& pair : std::as_const(keyed))
        m_dataSource.append(pair.second);
}

QString ZVNClearingSearch::valueForColumnRow(const QString& columnKey, int row) const
{
    if (row < 0 || row >= m_dataSource.size())
        return QString();
    return m_dataSource.at(row).value(columnKey);
}

bool ZVNClearingSearch::chooseClearing(int row)
{
    if (row < 0 || row >= m_dataSource.size()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("rowIndex < 0"), "-[WindowClearingController chooseClearing:]");
        return false;
    }
    // Reached for a valid row; a refused one leaves the earlier choice in place.
    m_chosenClearing = m_dataSource.at(row);
    return true;
}
