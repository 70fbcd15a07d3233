// The main window's toolbar as data: the catalogue of items (image, "LocalizedToolbars" label, palette
// label and tooltip keys, whether an item has a menu form in the overflow and its tag, the tabs whose
// toolbar may hold it), and the four tabs'
// configurations kept in the preferences with their rules: missing ones filled with the defaults, the tab
// left saved when its items are allowed in it (reset to its defaults when they are not), a configuration
// holding an item its tab does not allow never shown, the shown tab stored when the window closes. The
// window's toolbar (ui/ZVNMainToolbar) shows what this decides. Headless; main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class ZVNAppsPreferences;

namespace ZVNToolbarModel {

struct CatalogueItem
{
    const char* identifier;
    const char* image;           // the window's image name, empty for none
    const char* labelKey;        // empty: no label
    const char* paletteLabelKey; // empty: none
    const char* tooltipKey;      // empty: none
    bool menuForm;               // offered in the overflow menu
    int menuTag;                 // the menu form's tag (777 for the items the menus treat apart), else 0
    int tabs;                    // the tabs whose toolbar may hold it, bit (tag - 1) for tab tag 1 to 4
};

// The item of an identifier; null for an identifier the catalogue does not know (an empty item).
const CatalogueItem* catalogueItem(const QString& identifier);
// The items a tab's toolbar may hold (spaces included), in the catalogue's order; none for another tag.
QStringList allowedItemIdentifiers(int tag);
// Whether every item is allowed in the tab's toolbar (an empty list is); false for another tag.
bool areItemsAllowedInTab(const QStringList& identifiers, int tag);
// The tab of a data tab identifier: 1 to 4, else 0.
int tagForTab(const QString& tabIdentifier);
bool isSpace(const QString& identifier); // the flexible or the fixed space
// The display mode the toolbar takes for a stored one: label only (3) shows icon and label (1).
int displayModeShown(qint64 stored);

class Configurations
{
public:
    explicit Configurations(ZVNAppsPreferences& preferences) : preferences_(preferences) {}

    // Each tab without a stored configuration gets its defaults (and the size mode goes back to regular).
    void initConfigs();
    QStringList configuration(int tag) const;
    void setConfiguration(int tag, const QStringList& items);
    // The items a tab shows: its configuration when present, not empty and allowed in it; else defaults.
    QStringList itemsToShow(int tag) const;
    // A tab switch: the tab left keeps the present items when they are allowed in it (else its defaults);
    // the answer is what the new tab shows, none for a tab that is no data tab (nothing saved then).
    std::optional<QStringList> switchTab(const QString& to, const QString& from, const QStringList& present);
    // Before a switch: the present items become the tab's configuration when allowed in it.
    void saveToolbarForIdentifier(const QString& tab, const QStringList& present, bool awaking,
                                  const QString& selectedTab);
    // When the window closes: the display and size modes, and the shown tab's present items when allowed.
    void storeToolbarPreferences(const QString& selectedTab, const QStringList& present, int displayMode,
                                 int sizeMode);

private:
    ZVNAppsPreferences& preferences_;
};

} // namespace ZVNToolbarModel
