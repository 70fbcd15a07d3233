// Where the payments tables keep their column layouts and the shared sort descriptor between runs. The
// application's store writes them into the application preferences; tests install one of their own.
#pragma once

#include <QVariantList>
#include <QVariantMap>

class ZVNAppsPreferences;

class PaymentsTableLayoutStore
{
public:
    enum class Table { CurrentPayments, ArchivedPayments };

    virtual ~PaymentsTableLayoutStore() = default;
    // The stored layout: column dictionaries, left to right; empty when none was stored.
    virtual QVariantList wantedTableColumns(Table table) const = 0;
    virtual void setWantedTableColumns(Table table, const QVariantList& columns) = 0;
    // The stored sort descriptor {"identifier", "isDescendingSort"}; empty when none was stored.
    virtual QVariantMap columnsSort() const = 0;
    virtual void setColumnsSort(const QVariantMap& descriptor) = 0;

    // The store over the application's shared preferences.
    static PaymentsTableLayoutStore& sharedPreferencesStore();
};

// The store over one preferences object: the column dictionaries as the preferences keep them (a layout
// written earlier as compact JSON texts, or a bare identifier, still reads back as its dictionary).
class PaymentsTablePreferencesStore : public PaymentsTableLayoutStore
{
public:
    explicit PaymentsTablePreferencesStore(ZVNAppsPreferences& preferences) : preferences_(preferences) {}
    QVariantList wantedTableColumns(Table table) const override;
    void setWantedTableColumns(Table table, const QVariantList& columns) override;
    QVariantMap columnsSort() const override;
    void setColumnsSort(const QVariantMap& descriptor) override;

private:
    ZVNAppsPreferences& preferences_;
};

// A store in memory (tests, and tables shown before the preferences are loaded).
class PaymentsTableMemoryStore : public PaymentsTableLayoutStore
{
public:
    QVariantList wantedTableColumns(Table table) const override
    {
        return table == Table::CurrentPayments ? current_ : archived_;
    }
    void setWantedTableColumns(Table table, const QVariantList& columns) override
    {
        (table == Table::CurrentPayments ? current_ : archived_) = columns;
    }
    QVariantMap columnsSort() const override { return sort_; }
    void setColumnsSort(const QVariantMap& descriptor) override { sort_ = descriptor; }

private:
    QVariantList current_;
    QVariantList archived_;
    QVariantMap sort_;
};
