// The logic of the clearing field of the bank-transfer forms: the clearing number as typed, its placeholder
// (default title), the text kept when the field took the focus, and what happens when editing ends: the
// number is looked up in the bank directory and compared with the institution of the IBAN in the form's
// account field; the entries found are announced with "ZVNFoundClearingsNotification" (object: the field's
// sender identity, user info "clearingDB"), or the delegate is asked to let the user choose among the
// banks of the IBAN's institution. The widget (ui/ZVNClearingField) holds one and mirrors its text.
// Main thread only.
#pragma once

#include "rules/ClearingEntry.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class ZVNClearingsManager;

class ZVNClearingFieldLogic
{
public:
    // What the field asks of its form.
    class Delegate
    {
    public:
        virtual ~Delegate();
        // Several banks (or a choice the user must confirm) of the IBAN's institution.
        virtual void openClearingWindowWithFoundClearings(const ClearingEntries& entries) = 0;
    };

    static QString foundClearingsNotificationName()
    {
        return QStringLiteral("ZVNFoundClearingsNotification");
    }
    static QString clearingDBKey() { return QStringLiteral("clearingDB"); }

    // `sender` is the identity posted with the notification (the widget, or this object when null).
    explicit ZVNClearingFieldLogic(const void* sender = nullptr,
                                   const ZVNClearingsManager* directory = nullptr);

    void setDelegate(Delegate* delegate) { m_delegate = delegate; }
    // The text of the form's account field, read when editing ends.
    void setAccountTextProvider(std::function<QString()> provider) { m_accountText = std::move(provider); }
    const void* sender() const { return m_sender ? m_sender : this; }

    QString text() const { return m_text; }
    void setText(const QString& text) { m_text = text; }
    // Grey while the placeholder (or nothing) shows, black otherwise.
    bool isGrey() const { return m_grey; }
    void setCorrectColor();

    QString defaultTitle() const { return m_defaultTitle; }
    void setDefaultTitle(const QString& title) { m_defaultTitle = title; }
    void displayDefaultTitle();
    bool isDefaultTitleDisplayed() const { return m_text == m_defaultTitle; }
    // The text, null while the placeholder shows.
    QString nonDefaultStringValue() const;

    QString previousStringValue() const { return m_previousStringValue; }
    void setPreviousStringValue(const QString& text) { m_previousStringValue = text; }

    // The field takes the focus: answers true when the whole text is to be selected (a real number, kept as
    // the previous value); false when the field was emptied for typing.
    bool becomeFirstResponder();
    // The field loses the focus after editing.
    void textDidEndEditing();

    ClearingEntries foundForClearing(const QString& clearing) const;
    // Posts the notification; no entries (nullopt) posts it without user info.
    void letUpdateClearingRelatedFields(const std::optional<ClearingEntries>& entries) const;
    // The entries a notification carries; nullopt when it carries none (nothing found).
    static std::optional<ClearingEntries> entriesFromUserInfo(const QVariantMap& userInfo);

private:
    const ZVNClearingsManager& directory() const;

    const void* m_sender;
    const ZVNClearingsManager* m_directory;
    Delegate* m_delegate = nullptr;
    std::function<QString()> m_accountText;
    QString m_text;
    QString m_defaultTitle;
    QString m_previousStringValue;
    bool m_grey = true;
};
