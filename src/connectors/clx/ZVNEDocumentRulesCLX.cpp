/*
 * Builds its single rules object on the first call and passes the postal bank's label list through
 * unchanged.
 */
#include "connectors/clx/ZVNEDocumentRulesCLX.h"

#include "statements/DownloadedFileAccounts.h"

const ZVNEDocumentRulesCLX& ZVNEDocumentRulesCLX::rules()
{
    static const ZVNEDocumentRulesCLX rules;
    return rules;
}

QList<std::pair<QString, QString>> ZVNEDocumentRulesCLX::accountsLabelsInEDocumentsPdf() const
{
    return postFinanceEDocumentsLabels();
}
