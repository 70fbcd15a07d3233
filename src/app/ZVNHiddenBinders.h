// Which binders of the database are hidden: the preferences window's table of binders and what its OK
// does. A hidden binder is a binder file moved from the top of the package into its "Hidden Binders"
// folder; showing it moves it back. A move never replaces a file (a binder of the same name at the other
// place stays where it is, and so does this one), the binder shown and a binder another user has open are
// never hidden, and every refusal or failure comes back as a line for the user. The table is read from the
// disk again after OK, so it shows where the files really are. Main thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace ZVNHiddenBinders {

struct Row
{
    QString binder; // name without extension
    bool visible = true;
    friend bool operator==(const Row&, const Row&) = default;
};

// The binders at the top of the package (visible), then those of the hidden folder (hidden), each in name
// order.
QList<Row> rowsOnDisk(const QString& packagePath, const QString& hiddenFolder);

struct Outcome
{
    QStringList moved;    // binders whose file was moved
    QStringList failures; // one line per binder that was refused or could not be moved
};

// Moves the binders whose wanted visibility differs from the disk. `usedBySomebodyElse` answers whether
// another user or host holds a binder (the database's locks).
Outcome applyVisibility(const QList<Row>& wanted, const QString& packagePath, const QString& hiddenFolder,
                        const QString& currentBinder,
                        const std::function<bool(const QString& binder)>& usedBySomebodyElse);

// Renames `from` to `to` only when nothing is at `to`; false and the reason otherwise.
bool moveWithoutReplacing(const QString& from, const QString& to, QString* error = nullptr);

} // namespace ZVNHiddenBinders
