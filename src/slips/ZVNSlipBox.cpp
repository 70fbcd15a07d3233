/*
 * Gives the slip box interface's virtual destructor its body outside the header.
 */
#include "slips/ZVNSlipBox.h"

ZVNSlipBox::~ZVNSlipBox() = default;
