#include "slips/SlipControllerCC.h"

#include "foundation/CollectionExtensions.h"
#include "foundation/StringExtensions.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/TextLengthFormatter.h"
#include "rules/ZVNClearingsManager.h"
#include "rules/ZVNForOpticalReadingFormatter.h"

#include <algorithm>

namespace {
std::unique_ptr<FieldFormatter> slipControllerCCLength(qsizetype length)
{
    auto formatter = std::make_unique<TextLengthFormatter>();
    formatter->setTextLength(length);
    return formatter;
}

QVariantMap slipControllerCCAsMap(const ClearingEntry& entry)
{
    QVariantMap map;
    for (auto it = entry.cbegin(); it != entry.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}
} // namespace

SlipControllerCC::SlipControllerCC(ZVNClearingFormView& view, ZVNSlipDataSource* dataSource,
                                   const ZVNClearingsManager* directory)
    : ZVNClearingFormLogic(view, dataSource), m_directory(directory), m_search(directory),
      m_correctSearch(directory)
{
    m_search.setBeepHandler([this] { this->view().beep(); });
    m_correctSearch.setBeepHandler([this] { this->view().beep(); });
}

SlipControllerCC::~SlipControllerCC()
{
    if (m_observation)
        NotificationCenter::defaultCenter().removeObserver(m_observation);
}

const ZVNClearingsManager& SlipControllerCC::directory() const
{
    return m_directory ? *m_directory : ZVNClearingsManager::sharedClearingsManager();
}

void SlipControllerCC::observeClearingField(const void* clearingFieldSender)
{
    if (m_observation)
        NotificationCenter::defaultCenter().removeObserver(m_observation);
    // A form that is not on screen must not answer another form's field: it would write its bank fields
    // into a payment of another kind, or open a second sheet.
    m_observation = NotificationCenter::defaultCenter().addObserver(
        ZVNClearingFieldLogic::foundClearingsNotificationName(), clearingFieldSender, nullptr,
        [this](const Notification& note) {
            displayClearingsChoice(ZVNClearingFieldLogic::entriesFromUserInfo(note.userInfo));
        });
}

QStringList SlipControllerCC::identifiers() const
{
    return {benAccount(), benCommunications(), benClearing(), bankName(), bankZip(), bankCity()};
}

std::unique_ptr<FieldFormatter> SlipControllerCC::formatterForIdentifier(const QString& identifier) const
{
    if (identifier == benAccount())
        return slipControllerCCLength(27);
    if (identifier == benCommunications())
        return slipControllerCCLength(140);
    if (identifier == bankName())
        return slipControllerCCLength(35);
    if (identifier == benClearing() || identifier == bankZip() || identifier == bankCity())
        return std::make_unique<ZVNForOpticalReadingFormatter>();
    return nullptr;
}

QString SlipControllerCC::clearingInIBAN(const QString& text)
{
    return institutionIdOfIBAN(text);
}

ClearingEntries SlipControllerCC::foundForClearing(const QString& clearing) const
{
    return directory().foundForClearing(clearing);
}

bool SlipControllerCC::textShouldEndEditing(const QString& identifier)
{
    if (identifier == benClearing()) {
        if (!view().isDefaultTitleOrEmpty(benClearing()) && isDefaultOrEmpty(bankName()))
            openClearingWindowWithClearing(view().fieldText(benClearing()));
    } else if (identifier == benAccount()) {
        const QString text = view().fieldText(benAccount());
        if (CheckSum::checkIban(text)) {
            view().setFieldText(benAccount(), ibanFormattedString(text));
            const QString clearing = clearingInIBAN(text);
            const QString shown = committedText(benClearing());
            if (clearing != shown) {
                view().setFieldText(benClearing(), clearing);
                validateField(benClearing());
                validateField(benAccount());
                if (isDefaultOrEmpty(bankName()))
                    openClearingWindowWithClearing(clearing);
            }
        }
    } else if (identifier == bankZip()) {
        fillTownForZip(bankZip(), bankCity());
    }
    return ZVNClearingFormLogic::textShouldEndEditing(identifier);
}

void SlipControllerCC::beginClearingSheet(ZVNClearingSearch& search)
{
    view().openClearingSearch(search, [this, &search](bool chosen) { clearingSheetEnded(search, chosen); });
}

void SlipControllerCC::clearingSheetEnded(ZVNClearingSearch& search, bool chosen)
{
    view().setMainWindowEnabled(true);
    if (!chosen)
        return;
    displayClearingSearchResult(search.chosenClearing());
    view().setClearingPreviousValue(view().fieldText(benClearing()));
    view().focusField(QStringLiteral("amount"));
}

void SlipControllerCC::openClearingWindow()
{
    const QString text = view().fieldText(benClearing());
    const bool typed = !view().isDefaultTitleOrEmpty(benClearing());
    view().setMainWindowEnabled(false);
    validateField(benClearing());
    if (typed)
        m_search.searchClearing(text);
    beginClearingSheet(m_search);
}

void SlipControllerCC::openClearingWindowWithClearing(const QString& clearing)
{
    view().setMainWindowEnabled(false);
    if (!clearing.isNull()) {
        view().setFieldText(benClearing(), clearing);
        validateField(benClearing());
    }
    m_search.searchClearing(clearing);
    beginClearingSheet(m_search);
}

void SlipControllerCC::openClearingWindowWithFoundClearings(const ClearingEntries& entries)
{
    view().setMainWindowEnabled(false);
    m_correctSearch.displayFound(entries);
    beginClearingSheet(m_correctSearch);
}

void SlipControllerCC::displayClearingsChoice(const std::optional<ClearingEntries>& entries)
{
    if (!entries || entries->isEmpty()) {
        view().displayDefaultTitle(bankName());
        view().displayDefaultTitle(bankZip());
        view().displayDefaultTitle(bankCity());
        validateField(bankName());
        validateField(bankZip());
        validateField(bankCity());
        validateField(benClearing());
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
    view().setMainWindowEnabled(false);
    m_correctSearch.displayFound(sorted);
    beginClearingSheet(m_correctSearch);
}

void SlipControllerCC::displayClearingSearchResult(const ClearingEntry& entry)
{
    view().setFieldText(bankName(), entry.value(ClearingKeys::bankShort, QString()));
    view().setFieldText(bankZip(), entry.value(ClearingKeys::zip, QString()));
    view().setFieldText(bankCity(), entry.value(ClearingKeys::city, QString()));
    view().setFieldText(benClearing(), entry.value(ClearingKeys::clearing, QString()));
    validateField(bankName());
    validateField(bankZip());
    validateField(bankCity());
    validateField(benClearing());
}
