/*
 * Keeps the text, placeholder and colour of a clearing number field and decides what follows an
 * edit. becomeFirstResponder() records the number present before typing; textDidEndEditing()
 * compares the new one with it, looks it up in the directory and weighs it against the institution
 * in the account field's IBAN. The outcome goes to the delegate as a choice of banks, or to
 * listeners as a notification that entriesFromUserInfo() unpacks.
 */
#include "slips/ZVNClearingFieldLogic.h"

#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/ZVNClearingsManager.h"

#include <QVariantList>
#include <QVariantMap>

ZVNClearingFieldLogic::Delegate::~Delegate() = default;

ZVNClearingFieldLogic::ZVNClearingFieldLogic(const void* sender, const ZVNClearingsManager* directory)
    : m_sender(sender), m_directory(directory)
{}

const ZVNClearingsManager& ZVNClearingFieldLogic::directory() const
{
    // A directory passed to the constructor is not owned and must outlive this object; without one
    // the shared manager answers.
    return m_directory ? *m_directory : ZVNClearingsManager::sharedClearingsManager();
}

void ZVNClearingFieldLogic::setCorrectColor()
{
    m_grey = m_text.isEmpty() || m_text == m_defaultTitle;
}

void ZVNClearingFieldLogic::displayDefaultTitle()
{
    m_text = m_defaultTitle;
    m_grey = true;
}

QString ZVNClearingFieldLogic::nonDefaultStringValue() const
{
    return isDefaultTitleDisplayed() ? QString() : m_text;
}

bool ZVNClearingFieldLogic::becomeFirstResponder()
{
    if (m_text.isEmpty() || m_text == m_defaultTitle) {
        m_grey = false;
        m_text = QString();
        return false;
    }
    m_previousStringValue = m_text;
    return true;
}

ClearingEntries ZVNClearingFieldLogic::foundForClearing(const QString& clearing) const
{
    return directory().foundForClearing(clearing);
}

void ZVNClearingFieldLogic::letUpdateClearingRelatedFields(
    const std::optional<ClearingEntries>& entries) const
{
    QVariantMap userInfo;
    // An absent key means nothing was found, whereas an empty list would still send the key.
    // Receivers can tell the two apart.
    if (entries) {
        QVariantList list;
        list.reserve(entries->size());
        for (const ClearingEntry& entry : *entries) {
            QVariantMap map;
            for (auto it = entry.cbegin(); it != entry.cend(); ++it)
                map.insert(it.key(), it.value());
            list.append(map);
        }
        userInfo.insert(clearingDBKey(), list);
    }
    NotificationCenter::defaultCenter().post(foundClearingsNotificationName(), sender(), userInfo);
}

void ZVNClearingFieldLogic::textDidEndEditing()
{
    // Going through a number drops leading zeros: a value parsed as 762 is looked up as "762"
    // however many zeros were typed before it.
    const QString clearing = QString::number(clearingLongLongValue(m_text));
    const ClearingEntries found = foundForClearing(clearing);
    const QString account = m_accountText ? m_accountText() : QString();
    // Empty unless the account passes the IBAN check, so other account numbers never compete with
    // the typed clearing.
    const QString iid = CheckSum::checkIban(account) ? institutionIdOfIBAN(account) : QString();

    if (!found.isEmpty()) {
        // An unchanged number posts nothing. Only a conflict matters: with "100" kept and an IBAN
        // of institution "200", the text becomes "200" and the delegate is offered the entries of
        // 200.
        if (clearing == m_previousStringValue) {
            if (!iid.isEmpty() && iid != clearing) {
                m_text = iid;
                if (m_delegate)
                    m_delegate->openClearingWindowWithFoundClearings(foundForClearing(iid));
                m_grey = false;
            }
            return;
        }
        // For a changed number the IBAN's institution wins over the typed one: "100" typed beside
        // an IBAN of "200" announces the entries of 200, or nothing found if the directory has
        // none.
        const ClearingEntries announced = foundForClearing(iid.isEmpty() ? clearing : iid);
        letUpdateClearingRelatedFields(announced.isEmpty() ? std::nullopt
                                                           : std::optional<ClearingEntries>(announced));
        return;
    }

    if (!iid.isEmpty() && m_delegate) {
        m_text = iid;
        m_delegate->openClearingWindowWithFoundClearings(foundForClearing(iid));
        m_grey = false;
    }
    displayDefaultTitle();
    letUpdateClearingRelatedFields(std::nullopt);
}

std::optional<ClearingEntries> ZVNClearingFieldLogic::entriesFromUserInfo(const QVariantMap& userInfo)
{
    // Keeps the difference made when posting: no key gives nullopt, an empty list gives empty
    // entries.
    if (!userInfo.contains(clearingDBKey()))
        return std::nullopt;
    ClearingEntries entries;
    const QVariantList list = userInfo.value(clearingDBKey()).toList();
    for (const QVariant& item : list) {
        const QVariantMap map = item.toMap();
        ClearingEntry entry;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            entry.insert(it.key(), it.value().toString());
        entries.append(entry);
    }
    return entries;
}
