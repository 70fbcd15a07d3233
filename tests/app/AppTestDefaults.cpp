// The application tests run the main window many times over: the bills window does not come back at each
// start unless a test asks for it (BillsWindowAtStart does).
#include "app/ui/ZVNAppWindows.h"

namespace {

const bool appTestsKeepTheBillsWindowClosed = [] {
    ZVNAppWindows::billsWindowRestoredAtStart = false;
    return true;
}();

} // namespace
