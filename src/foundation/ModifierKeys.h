// Whether a modifier key is held, read from the keyboard through the window system. The keys are named
// after the platform the program came from and mapped as Qt maps them there: Command is Ctrl, Option is
// Alt and Control is the Meta (Super) key.
#pragma once

class QKeyEvent;

bool isOptionKeyDown();
bool isCommandKeyDown();
bool isControlKeyDown();
// Ctrl-L or Alt-L (whatever else is held): the key that opens the sheet for typing a slip's code line.
bool isOptionOrCommandLEvent(const QKeyEvent& event);
