#include "slips/ZVNSlipListSelection.h"

ZVNSlipListSelection::~ZVNSlipListSelection() = default;
