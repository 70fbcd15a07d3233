// The record of a package copy that replaces or moves a package, kept in one small file while it runs, so
// that a start after a killed run finishes or undoes the swap before anything opens a package. The copy
// writes it before each step that a kill could leave half done; the start-up calls recover().
//
// Steps, in order:
//   Copying   the new package is being written under its temporary name: undone (temporary removed).
//   Swapping  the temporary copy is complete and checked: finished (target set aside, copy renamed to the
//             target, the set-aside package removed).
//   Cleaning  the copy is in place: the set-aside package is removed.
//   Storing   a move whose copy is in place while its location is being stored: when the location now
//             names the new package the old one goes, else the new one goes (the old one stays in use).
//   Leaving   a move whose location is stored: the old package goes.
// Any thread; one swap at a time per journal file.
#pragma once

#include <QString>

class ZVNPackageSwapJournal
{
public:
    enum class Step { None, Copying, Swapping, Cleaning, Storing, Leaving };

    struct Entry
    {
        Step step = Step::None;
        QString operation; // "backup", "restore", "move", "import": for the error log
        QString source;
        QString temporary;
        QString target;
        QString aside;
    };

    explicit ZVNPackageSwapJournal(QString path) : path_(std::move(path)) {}

    // The journal of the application's own package operations, in its support folder.
    static QString defaultPath();

    QString path() const { return path_; }
    // Written atomically; false with the reason when it could not be.
    bool write(const Entry& entry, QString* error = nullptr) const;
    // The entry recorded, Step::None when there is none (or it cannot be read: then `error` says why).
    Entry read(QString* error = nullptr) const;
    bool remove() const;

    // Finishes or undoes a swap a killed run left; `currentPackage` is the package the location now names.
    // True when nothing was left to do or the leftover was dealt with; the journal is then gone. On false
    // the journal stays for the next start and `error` says what could not be done.
    bool recover(const QString& currentPackage, QString* error = nullptr) const;

    static QString stepName(Step step);
    static Step stepForName(const QString& name);

private:
    QString path_;
};
