// Internal to the framework library: the palette hears when a class record goes away with
// its module, so it never lists a class whose code is unloaded.
#pragma once
#include "vcl/TypInfo.h"

namespace vcl_internal {
void PaletteForgetClass(TClass AClass);
void RegistryForgetModule(HMODULE Module);
// Set while the reader constructs a component: its TComponent constructor starts it in
// csLoading, as a component made for reading sees from the start.
extern thread_local bool GConstructingForRead;
}  // namespace vcl_internal
