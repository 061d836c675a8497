// The unit's registration: the form designer's palette offers the inspector, and only the
// inspector; everything else of the unit is made by the inspector itself.
#include "inspector/XelRowsc.h"
#include "vcl/Packages.h"

namespace XelRowsc {

void Register() { RegisterComponents("Datensteuerung", {TXelRowscope::StaticClass()}); }

}  // namespace XelRowsc
