#include "slips/SlipControllerCC.h"

#include "foundation/CollectionExtensions.h"
#include "foundation/StringExtensions.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/TextLengthFormatter.h"
#include "rules/ZVNClearingsManager.h"
#include "rules/ZVNForOpticalReadingFormatter.h"
#include "slips/SlipControllerCorrections.h"
#include "slips/ZVNClearingFieldLogic.h"

#include <algorithm>

namespace {

QVariantMap slipControllerCCAsMap(const ClearingEntry& entry)
{
    QVariantMap map;
    for (auto it = entry.cbegin(); it != entry.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

SlipControllerCC::SlipControllerCC(QObject* parent) : SlipControllerVAbstract(parent)
{
    makeSearches();
}

SlipControllerCC::~SlipControllerCC()
{
    if (SlipControllerCorrections* sheets = corrections())
        sheets->closeClearingSearch();
    if (observation_)
        NotificationCenter::defaultCenter().removeObserver(observation_);
}

void SlipControllerCC::makeSearches()
{
    search_ = std::make_unique<ZVNClearingSearch>(directory_);
    correctSearch_ = std::make_unique<ZVNClearingSearch>(directory_);
    for (ZVNClearingSearch* search : {search_.get(), correctSearch_.get()})
        search->setBeepHandler([this] {
            if (view())
                view()->beep();
        });
}

void SlipControllerCC::setClearingsDirectory(const ZVNClearingsManager* directory)
{
    directory_ = directory;
    makeSearches();
}

const ZVNClearingsManager& SlipControllerCC::directory() const
{
    return directory_ ? *directory_ : ZVNClearingsManager::sharedClearingsManager();
}

void SlipControllerCC::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(slipKey());
}

QList<int> SlipControllerCC::readingOrder() const
{
    return {TagBenAccount,  TagName,     TagZip,     TagCity,    TagBenCommunications,
            TagBenClearing, TagBankName, TagBankZip, TagBankCity};
}

void SlipControllerCC::setupFormatters()
{
    SlipControllerVAbstract::setupFormatters();
    setFormatter(TagBenAccount, textOfLength(27));
    setFormatter(TagBankName, textOfLength(35));
    for (int tag : {int(TagBenClearing), int(TagBankZip), int(TagBankCity)})
        setFormatter(tag, std::make_shared<ZVNForOpticalReadingFormatter>());
}

void SlipControllerCC::observeClearingField(const void* sender)
{
    if (observation_)
        NotificationCenter::defaultCenter().removeObserver(observation_);
    observation_ = NotificationCenter::defaultCenter().addObserver(
        ZVNClearingFieldLogic::foundClearingsNotificationName(), sender, nullptr,
        [this](const Notification& note) {
            displayClearingsChoice(ZVNClearingFieldLogic::entriesFromUserInfo(note.userInfo));
        });
}

QString SlipControllerCC::clearingInIBAN(const QString& text)
{
    return institutionIdOfIBAN(text);
}

bool SlipControllerCC::controlTextShouldEndEditing(int tag)
{
    if (isFilling())
        return true;
    if (tag == TagBenClearing) {
        if (!isEmptyField(TagBenClearing) && isEmptyField(TagBankName))
            openClearingWindowWithClearing(text(TagBenClearing));
    } else if (tag == TagBenAccount) {
        const QString account = text(TagBenAccount);
        if (CheckSum::checkIban(account.toUpper())) {
            setText(TagBenAccount, ibanFormattedString(account.toUpper()));
            const QString clearing = clearingInIBAN(account);
            if (clearing != text(TagBenClearing)) {
                setText(TagBenClearing, clearing);
                validateField(TagBenClearing);
                validateField(TagBenAccount);
                if (isEmptyField(TagBankName))
                    openClearingWindowWithClearing(clearing);
            }
        }
    } else if (tag == TagBankZip) {
        fillTownOfPostalCode(TagBankZip, TagBankCity);
    }
    return SlipControllerVAbstract::controlTextShouldEndEditing(tag);
}

bool SlipControllerCC::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    if (identifier == QLatin1String("benAccount") && view() &&
        CheckSum::checkIban(value.toString().toUpper())) {
        view()->setFieldValue(TagBenAccount, ibanFormattedString(value.toString().toUpper()));
        return true;
    }
    return SlipControllerVAbstract::pseudoSetFieldForIdentifier(identifier, value);
}

QVariant SlipControllerCC::valueToCommitForField(int tag, const QString& identifier)
{
    if (tag == TagBenAccount) {
        const QString compact = text(tag).toUpper().remove(u' ');
        if (CheckSum::checkIban(compact))
            return compact;
    }
    return SlipControllerVAbstract::valueToCommitForField(tag, identifier);
}

void SlipControllerCC::beginClearingSheet(ZVNClearingSearch& search)
{
    if (!corrections()) {
        setMainWindowEnabled(true);
        return;
    }
    corrections()->openClearingSearch(search, [this, &search, raisedFor = selectedPayment()](bool chosen) {
        // A bank chosen for another payment than the one shown now is not taken.
        clearingSheetEnded(search, chosen && selectedPayment() == raisedFor);
    });
}

void SlipControllerCC::clearingSheetEnded(ZVNClearingSearch& search, bool chosen)
{
    setMainWindowEnabled(true);
    if (!chosen || !view())
        return;
    displayClearingSearchResult(search.chosenClearing());
    if (SlipControllerView* view = slipView())
        view->setClearingPreviousValue(text(TagBenClearing));
    view()->focusField(TagAmount);
}

void SlipControllerCC::openClearingWindow()
{
    const QString typed = text(TagBenClearing);
    setMainWindowEnabled(false);
    validateField(TagBenClearing);
    if (!typed.isEmpty())
        search_->searchClearing(typed);
    beginClearingSheet(*search_);
}

void SlipControllerCC::openClearingWindowWithClearing(const QString& clearing)
{
    setMainWindowEnabled(false);
    if (!clearing.isNull()) {
        setText(TagBenClearing, clearing);
        validateField(TagBenClearing);
    }
    search_->searchClearing(clearing);
    beginClearingSheet(*search_);
}

void SlipControllerCC::openClearingWindowWithFoundClearings(const ClearingEntries& entries)
{
    setMainWindowEnabled(false);
    correctSearch_->displayFound(entries);
    beginClearingSheet(*correctSearch_);
}

void SlipControllerCC::displayClearingsChoice(const std::optional<ClearingEntries>& entries)
{
    if (!entries || entries->isEmpty()) {
        for (int tag : {int(TagBankName), int(TagBankZip), int(TagBankCity)}) {
            setText(tag, QString());
            validateField(tag);
        }
        validateField(TagBenClearing);
        return;
    }
    if (entries->size() == 1) {
        displayClearingSearchResult(entries->first());
        return;
    }
    ClearingEntries sorted = *entries;
    std::stable_sort(sorted.begin(), sorted.end(), [](const ClearingEntry& a, const ClearingEntry& b) {
        return compareWithCityKey(slipControllerCCAsMap(a), slipControllerCCAsMap(b)) < 0;
    });
    openClearingWindowWithFoundClearings(sorted);
}

void SlipControllerCC::displayClearingSearchResult(const ClearingEntry& entry)
{
    setText(TagBankName, entry.value(ClearingKeys::bankShort, QString()));
    setText(TagBankZip, entry.value(ClearingKeys::zip, QString()));
    setText(TagBankCity, entry.value(ClearingKeys::city, QString()));
    setText(TagBenClearing, entry.value(ClearingKeys::clearing, QString()));
    for (int tag : {int(TagBankName), int(TagBankZip), int(TagBankCity), int(TagBenClearing)})
        validateField(tag);
}
