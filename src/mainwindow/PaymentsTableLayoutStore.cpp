/*
 * Translates between the variant maps the payments tables work with and the typed values of the
 * application preferences, choosing one preference key per table. Nothing is cached here: each
 * call reads from or writes to the preferences object held by reference, which must outlive the
 * store.
 */
#include "mainwindow/PaymentsTableLayoutStore.h"

#include "platform/PropertyList.h"
#include "preferences/ZVNAppsPreferences.h"

namespace {

Pref paymentsTableLayoutPref(PaymentsTableLayoutStore::Table table)
{
    return table == PaymentsTableLayoutStore::Table::CurrentPayments ? Pref::wantedTableColumnsInInput
                                                                     : Pref::wantedTableColumnsInArchives;
}

} // namespace

PaymentsTableLayoutStore& PaymentsTableLayoutStore::sharedPreferencesStore()
{
    // Created on the first call and then shared; it binds to the shared preferences at that
    // moment.
    static PaymentsTablePreferencesStore store(ZVNAppsPreferences::sharedAppsPreferences());
    return store;
}

QVariantList PaymentsTablePreferencesStore::wantedTableColumns(Table table) const
{
    return preferences_.dictionaryList(paymentsTableLayoutPref(table));
}

void PaymentsTablePreferencesStore::setWantedTableColumns(Table table, const QVariantList& columns)
{
    preferences_.setDictionaryList(paymentsTableLayoutPref(table), columns);
}

QVariantMap PaymentsTablePreferencesStore::columnsSort() const
{
    const PlistValue stored = preferences_.columnsSort();
    QVariantMap out;
    const PlistValue& identifier = stored.value(QStringLiteral("identifier"));
    // A value of the wrong type is left out, so the caller sees it as missing.
    if (identifier.isString())
        out.insert(QStringLiteral("identifier"), identifier.toString());
    const PlistValue& descending = stored.value(QStringLiteral("isDescendingSort"));
    if (descending.type() == PlistValue::Type::Boolean || descending.isInteger())
        out.insert(QStringLiteral("isDescendingSort"), descending.toBool());
    return out;
}

void PaymentsTablePreferencesStore::setColumnsSort(const QVariantMap& descriptor)
{
    // Both keys are written even when the descriptor lacks them: an empty identifier and false.
    PlistValue stored = PlistValue::dictionary();
    stored.insert(QStringLiteral("identifier"), descriptor.value(QStringLiteral("identifier")).toString());
    stored.insert(QStringLiteral("isDescendingSort"),
                  descriptor.value(QStringLiteral("isDescendingSort")).toBool());
    preferences_.setColumnsSort(stored);
}
