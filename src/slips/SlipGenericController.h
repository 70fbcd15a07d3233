// The form of a payment kind whose own form is not built yet but whose field map is: every field of the
// kind's map is shown as a labelled text control (view "SlipGeneric"), filled from the payment and
// committed when the user leaves it, through the same data source as every form. It keeps a selected
// payment readable and editable until the kind's real form replaces it in the controllers' table.
#pragma once

#include "slips/AbstractSC.h"

class SlipGenericController : public AbstractSC
{
    Q_OBJECT

public:
    // `slipKey` names the kind and its map ("IdsForTags<key>").
    explicit SlipGenericController(const QString& slipKey, QObject* parent = nullptr);

    QString slipKey() const { return slipKey_; }
    static QString genericNibName() { return QStringLiteral("SlipGeneric"); }

    void setIdentifiersFileName() override;
    QString nibName() const override { return genericNibName(); }
    void setupFormatters() override {}
    void displayMyAccountSummary() override {}
    // The placeholder of a field: its identifier's default text when the shared table has one, else "".
    QString zvnDefaultTextForTag(const QString& tag) const override;
    QString slipSummaryTitle() const override;
    // The label shown beside the control of an identifier.
    static QString titleForIdentifier(const QString& identifier);
    // The placeholder of a tag (decimal text) in the maps of a resource: its identifier's default text.
    static QString defaultTextForTagInMaps(const QString& identifiersFileName, const QString& tag);
    // The title of a slip key's form ("slipKind" + the key).
    static QString summaryTitleForSlipKey(const QString& slipKey);

private:
    QString slipKey_;
};
