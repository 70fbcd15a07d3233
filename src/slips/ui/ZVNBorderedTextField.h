// A ZVNTextField framed by a 2-pixel line in the palette's mid grey (drawn over the field).
#pragma once

#include "slips/ui/ZVNTextField.h"

class ZVNBorderedTextField : public ZVNTextField
{
    Q_OBJECT

public:
    using ZVNTextField::ZVNTextField;

protected:
    void paintEvent(QPaintEvent* event) override;
};
