// The tag of a slip control: the dynamic property "zvnTag" (an int) that the form logic knows the control
// by. A widget without it has no tag.
#pragma once

class QObject;

namespace ZVNSlipTag {

constexpr const char* propertyName = "zvnTag";
constexpr int none = -1;

void setTag(QObject* control, int tag);
// The control's tag; none when it has no "zvnTag".
int tag(const QObject* control);

} // namespace ZVNSlipTag
