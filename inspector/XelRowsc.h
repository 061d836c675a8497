// The record inspector unit: the control, its row kinds, its attribute objects and its
// data link. Including this header is all a form needs to use TXelRowscope; a program that
// links the unit creates the control from form resources without any registration. The
// palette registration below is built in Register.cpp.
#pragma once
#include "inspector/Attributes.h"
#include "inspector/InplaceEditors.h"
#include "inspector/RowKinds.h"
#include "inspector/Rowscope.h"

namespace XelRowsc {
// Called by a form designer once it has loaded the component package: puts TXelRowscope on
// the palette page "Datensteuerung".
void Register();
}  // namespace XelRowsc
