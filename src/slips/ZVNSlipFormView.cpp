#include "slips/ZVNSlipFormView.h"

ZVNSlipFormView::~ZVNSlipFormView() = default;
