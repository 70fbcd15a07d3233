// Keyboard mnemonics for the titles of one menu (or of the menu bar): every title gets one letter, marked
// with '&', that no other title of the same menu has, so that Alt+letter opens a menu of the bar and the
// letter alone chooses an item in an open menu, whatever the interface language.
//
// A title that already marks a letter free in its menu keeps it (a string table's choice, or the one given
// the last time, so that letters stay put when expert items come and go). The others take, in their
// order, the first letter of a word still free, then any other free letter, then a free digit; ASCII
// letters before the others, as they are on every Swiss keyboard. Letters in `reserved` (Alt chords of the
// window) are never taken. A title with no free letter left goes without. Literal ampersands are written
// "&&" as Qt reads them.
#pragma once

#include <QChar>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class ZVNMenuMnemonics
{
public:
    struct Title
    {
        QString text;          // as the action holds it: '&' marks a mnemonic, "&&" is one ampersand
        bool preferred = true; // shown now: served before the hidden ones
    };

    // The titles with their mnemonics, in the same order. Empty titles (separators) stay empty.
    static QStringList assign(const QList<Title>& titles, const QSet<QChar>& reserved = {});
    static QStringList assign(const QStringList& titles, const QSet<QChar>& reserved = {});

    // The marked letter, upper case; a null QChar when the title marks none.
    static QChar mnemonicOf(const QString& title);
    // The title as shown, the marks taken away.
    static QString plainText(const QString& title);
};
