/*
 * Gives the data source interface's virtual destructor its body outside the header.
 */
#include "ZVNSlipDataSource.h"

ZVNSlipDataSource::~ZVNSlipDataSource() = default;
