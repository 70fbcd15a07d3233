// The window's code-line sheet: one per window, made on first use, opened over the window with its input
// focused. What it accepts becomes a payment of the binder shown.
#pragma once

class ZVNMenuRegistry;
class ZVNWindowController;

void raiseManualOpticalReadingSheet(ZVNWindowController& controller);
// The Payments menu's item for it (the window's Ctrl+L shown beside it): the current payments' tab is
// shown first when another one is.
void registerManualOpticalReadingMenuItem(ZVNWindowController& controller, ZVNMenuRegistry& registry);
