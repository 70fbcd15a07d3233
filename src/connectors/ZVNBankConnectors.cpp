#include "connectors/ZVNBankConnectors.h"

#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"
#include "connectors/clx/ZVNConnectorCLXBanks.h"

void registerBankConnectors()
{
    // One line per connector: its class name (a row of ZVNConnectorTable) and its factory.
    for (const ZVNCLXBank& bank : ZVNCLXBanks::banks()) {
        ZVNConnectorDelegatesManager::registerConnectorFactory(
            QStringLiteral("ZVNConnector") + bank.code,
            [bank]() -> std::unique_ptr<ZVNConnector> { return std::make_unique<ZVNConnectorCLXBank>(bank); });
    }
    ZVNConnectorDelegatesManager::registerConnectorFactory(
        QStringLiteral("ZVNConnectorKBTG"),
        []() -> std::unique_ptr<ZVNConnector> { return std::make_unique<ZVNConnectorKBTG>(); });
}
