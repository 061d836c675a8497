// The record inspector unit: the control, its row kinds, its attribute objects and its
// data link. Including this header is all a form needs to use TXelRowscope.
#pragma once
#include "inspector/Attributes.h"
#include "inspector/InplaceEditors.h"
#include "inspector/RowKinds.h"
#include "inspector/Rowscope.h"
