#include "slips/ZVNSlipHost.h"

ZVNSlipHost::~ZVNSlipHost() = default;
