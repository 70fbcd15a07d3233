// The bank connectors of this edition, made available to the connection sheet.
#pragma once

// Registers the factory of every bank connector with the connection sheet (once; later calls change
// nothing). Called by the application when it installs the connection services.
void registerBankConnectors();
