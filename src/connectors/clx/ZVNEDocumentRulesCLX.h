// What the CLX banks' messages tell about the account they concern, for filing them as e-documents: the
// label "IBAN" and the account and date labels of the four languages (the postal bank's labels: the CLX
// banks print the account the same way), and no kind in a file name. One immutable object for the run.
#pragma once

#include "connection/ZVNEDocumentRules.h"

class ZVNEDocumentRulesCLX final : public ZVNEDocumentRules
{
public:
    static const ZVNEDocumentRulesCLX& rules();
    const char* connectorClassName() const override { return "ZVNConnectorCLX"; }
    // No keyword marks a kind in a CLX file name: every name gives 0.
    std::optional<Keywords> eDocumentsKeywords() const override { return Keywords(); }
    // (account label, date label) in German, English, French and Italian; empty when the string table
    // lacks any of the eight texts.
    QList<std::pair<QString, QString>> accountsLabelsInEDocumentsPdf() const override;
};
