// The data-access library is the run-time package component packages require as "Vcldb50".
#include "vcl/Packages.h"

static const TRuntimePackage DbPackage("Vcldb50");
