// The window's code-line sheet: one per window, made on first use, opened over the window with its input
// focused. What it accepts becomes a payment of the binder shown.
#pragma once

class ZVNWindowController;

void raiseManualOpticalReadingSheet(ZVNWindowController& controller);
