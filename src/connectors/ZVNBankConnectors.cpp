/*
 * Fills the connection sheet's registry with factories, each filed under a connector class name.
 * Two loops go through the bank tables, where one connector class serves many banks and gets its
 * bank's record as a constructor argument; the connectors after them have a class of their own and
 * need no argument. No connector is built during registration: each lambda makes a new one when it
 * is called and hands over its ownership.
 */
#include "connectors/ZVNBankConnectors.h"

#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"
#include "connectors/clx/ZVNConnectorCLXBanks.h"
#include "connectors/credit_suisse/ZVNConnectorCS.h"
#include "connectors/finnova/ZVNConnectorFINNOVA.h"
#include "connectors/postfinance/ZVNConnectorPF.h"
#include "connectors/ubs/ZVNConnectorUBS.h"
#include "connectors/zkb/ZVNConnectorZKB.h"

void registerBankConnectors()
{
    // One line per connector: its class name (a row of ZVNConnectorTable) and its factory.
    for (const ZVNCLXBank& bank : ZVNCLXBanks::banks()) {
        // The lambda captures the bank by value because it outlives the loop, whose reference is
        // gone by the time a connector is made. The key is the prefix plus the bank's code, so it
        // must match the connector table's row letter for letter.
        ZVNConnectorDelegatesManager::registerConnectorFactory(
            QStringLiteral("ZVNConnector") + bank.code,
            [bank]() -> std::unique_ptr<ZVNConnector> { return std::make_unique<ZVNConnectorCLXBank>(bank); });
    }
    // FINNOVA and CLIENTIS banks; BCGE has no address, so no connector: its accounts get no connection.
    for (const ZVNFINNOVABank& bank : ZVNFINNOVABanks::banks()) {
        if (!bank.hasAddress)
            continue;
        ZVNConnectorDelegatesManager::registerConnectorFactory(
            QStringLiteral("ZVNConnector") + bank.code,
            [bank]() -> std::unique_ptr<ZVNConnector> { return std::make_unique<ZVNConnectorFINNOVA>(bank); });
    }
    ZVNConnectorDelegatesManager::registerConnectorFactory(
        QStringLiteral("ZVNConnectorKBTG"),
        []() -> std::unique_ptr<ZVNConnector> { return std::make_unique<ZVNConnectorKBTG>(); });
    ZVNConnectorDelegatesManager::registerConnectorFactory(
        QStringLiteral("ZVNConnectorPF"), []() -> std::unique_ptr<ZVNConnector> { return std::make_unique<ZVNConnectorPF>(); });
    ZVNConnectorDelegatesManager::registerConnectorFactory(
        QStringLiteral("ZVNConnectorCS"), []() -> std::unique_ptr<ZVNConnector> { return std::make_unique<ZVNConnectorCS>(); });
    ZVNConnectorDelegatesManager::registerConnectorFactory(
        QStringLiteral("ZVNConnectorUBS"), []() -> std::unique_ptr<ZVNConnector> { return std::make_unique<ZVNConnectorUBS>(); });
    ZVNConnectorDelegatesManager::registerConnectorFactory(
        QStringLiteral("ZVNConnectorZKB"), []() -> std::unique_ptr<ZVNConnector> { return std::make_unique<ZVNConnectorZKB>(); });
}
