// The letters that give every menu and item a key of its own: unique within a menu whatever the
// language, kept where a title marks one already (so they stay put as expert items come and go), never
// one of the window's Alt chords, literal ampersands left as they are.
#include "TestMain.h"
#include "mainwindow/ZVNMenuMnemonics.h"

#include <QSet>
#include <QTest>

// Titles go in as a list and come back in the same order with an ampersand before the letter given
// to each. The rows of assign() fix which letter wins, the two tests after it what happens when
// letters run out or items are hidden, and the last one how a mark is read back. Only strings are
// involved; no menu is built.
class MenuMnemonics : public QObject
{
    Q_OBJECT

private slots:
    void assign_data()
    {
        // Each character of `reserved` is a letter that must not be given; `expected` has the
        // titles in the order of `titles`.
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QString>("reserved");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("first letters")
            << QStringList{"File", "Edit", "View"} << QString() << QStringList{"&File", "&Edit", "&View"};
        // S goes to the first title. The second falls back to the D of its next word, the third to
        // the L.
        QTest::newRow("a later word's first letter")
            << QStringList{"Save Binder", "Save Database", "Show Log"} << QString()
            << QStringList{"&Save Binder", "Save &Database", "Show &Log"};
        // P is taken and there is no second word, so the next free letter inside the word is used.
        QTest::newRow("a letter inside the word when the words' are taken")
            << QStringList{"Print", "Preview"} << QString() << QStringList{"&Print", "P&review"};
        // All three mark P. The first keeps it, and the others are treated as if unmarked: R is
        // the next free letter of Print, E the first of Export.
        QTest::newRow("marks kept, a clash given to the first")
            << QStringList{"O&pen", "&Print", "Ex&port"} << QString()
            << QStringList{"O&pen", "P&rint", "&Export"};
        QTest::newRow("no Alt chord's letter")
            << QStringList{"Lists", "Archives"} << QStringLiteral("LA") << QStringList{"L&ists", "A&rchives"};
        QTest::newRow("a literal ampersand")
            << QStringList{"M && Co", "Mail"} << QString() << QStringList{"&M && Co", "M&ail"};
        // É is passed over for the D after it, although it comes first and is free.
        QTest::newRow("ASCII before an accented letter")
            << QStringList{"Édition", "Aperçu"} << QString() << QStringList{"É&dition", "&Aperçu"};
        QTest::newRow("upper and lower case are one key")
            << QStringList{"bank", "Binder"} << QString() << QStringList{"&bank", "B&inder"};
        // The one letter of "a1" is taken, so the digit serves as its key.
        QTest::newRow("digits last") << QStringList{"A", "a1"} << QString() << QStringList{"&A", "a&1"};
        // An empty title gets no mark but keeps its place, so results still match their items by
        // index.
        QTest::newRow("separators stay empty")
            << QStringList{"Undo", "", "Cut"} << QString() << QStringList{"&Undo", "", "&Cut"};
        // All letters of Cerca are taken by the titles before it: C by Copia, E by Elimina, R by
        // Ripeti, A by Annulla. Copia can do with its O, so it gives up the C.
        QTest::newRow("a letter freed by moving another's")
            << QStringList{"Annulla", "Ripeti", "Taglia", "Copia", "Incolla", "Duplica", "Elimina", "Cerca"}
            << QString() << QStringList{"&Annulla", "&Ripeti",  "&Taglia",  "C&opia",
                                        "&Incolla", "&Duplica", "&Elimina", "&Cerca"};
        // With L reserved, the second titles in D and B and the later one in A move on to their
        // next free letters: A, E and R.
        QTest::newRow("a German menu")
            << QStringList{"Datei",       "Bearbeiten", "Darstellung", "Zahlungen",
                           "Begünstigte", "Archiv",     "Hilfe"}
            << QStringLiteral("L") << QStringList{"&Datei",       "&Bearbeiten", "D&arstellung", "&Zahlungen",
                                                  "B&egünstigte", "A&rchiv",     "&Hilfe"};
    }

    void assign()
    {
        QFETCH(QStringList, titles);
        QFETCH(QString, reserved);
        QFETCH(QStringList, expected);
        QSet<QChar> letters;
        for (QChar c : reserved)
            letters.insert(c);
        const QStringList given = ZVNMenuMnemonics::assign(titles, letters);
        QCOMPARE(given, expected);
        // Given again, nothing moves: the menus may be kept any number of times.
        QCOMPARE(ZVNMenuMnemonics::assign(given, letters), given);
        // Apart from the marks, the words of a title must come back unchanged.
        for (qsizetype i = 0; i < given.size(); ++i)
            QCOMPARE(ZVNMenuMnemonics::plainText(given.at(i)), ZVNMenuMnemonics::plainText(titles.at(i)));
    }

    // More titles than letters: every letter is given once, the rest go without rather than share.
    void neverTwiceTheSameLetter()
    {
        QStringList titles;
        // After Z the titles begin again at "Item A". Between them they hold the 26 letters and no
        // digits, so 26 is the most that can be given.
        for (int n = 0; n < 40; ++n)
            titles << QStringLiteral("Item %1").arg(QChar('A' + n % 26));
        const QStringList given = ZVNMenuMnemonics::assign(titles);
        QSet<QChar> seen;
        int without = 0;
        for (const QString& title : given) {
            const QChar letter = ZVNMenuMnemonics::mnemonicOf(title);
            // A null character means that the title got no mark.
            if (letter.isNull()) {
                ++without;
                continue;
            }
            QVERIFY2(!seen.contains(letter), qPrintable(title));
            seen.insert(letter);
        }
        QCOMPARE(seen.size(), 26);
        // 40 titles less the 26 letters.
        QCOMPARE(without, 14);
    }

    // Shown items are served first; once given, letters stay when the hidden ones appear (Shift held).
    void expertItemsTakeNoShownItemsLetter()
    {
        using Title = ZVNMenuMnemonics::Title;
        // The flag says whether the item is shown. The hidden item comes first in the list, yet
        // the S goes to the shown "Save Order Identifiers" and the hidden one gets its D.
        const QStringList closed = ZVNMenuMnemonics::assign(
            QList<Title>{{"Show Database Folder", false}, {"Save Order Identifiers", true}, {"About", true}});
        QCOMPARE(closed, (QStringList{"Show &Database Folder", "&Save Order Identifiers", "&About"}));
        // The marked titles go in again, now all shown: the marks already there decide, not the
        // order of the list.
        const QStringList held = ZVNMenuMnemonics::assign(
            QList<Title>{{closed.at(0), true}, {closed.at(1), true}, {closed.at(2), true}});
        QCOMPARE(held, closed);
    }

    void mnemonicOf_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("letter");
        QTest::newRow("marked") << "Save &Database"
                                << "D";
        // The letter is reported in upper case however the title writes it.
        QTest::newRow("lower case") << "&quit"
                                    << "Q";
        QTest::newRow("none") << "Quit"
                              << "";
        QTest::newRow("literal only") << "A && B"
                                      << "";
        // The doubled ampersand is read as a pair first; only the single one after it marks a
        // letter.
        QTest::newRow("after a literal") << "A && &B"
                                         << "B";
        // An ampersand with nothing after it marks nothing.
        QTest::newRow("trailing") << "Quit&"
                                  << "";
    }

    void mnemonicOf()
    {
        QFETCH(QString, title);
        QFETCH(QString, letter);
        const QChar found = ZVNMenuMnemonics::mnemonicOf(title);
        // A null character made into a string would be one character long and not equal the empty
        // text, so it is turned into an empty string first.
        QCOMPARE(found.isNull() ? QString() : QString(found), letter);
    }
};

ZV_TEST_CLASS(MenuMnemonics)
#include "tst_MenuMnemonics.moc"
