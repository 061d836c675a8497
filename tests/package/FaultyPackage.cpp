// A component package whose Register raises, as a broken third-party package would, and whose
// finalisation raises too while the host takes it back.
#include "vcl/Packages.h"

namespace {

class TFaultyWidget : public TComponent {
  DECLARE_CLASS(TFaultyWidget, TComponent)
public:
  explicit TFaultyWidget(TComponent* AOwner) : TComponent(AOwner) {}
};
DEFINE_CLASS(TFaultyWidget) {}

void Register() {
  RegisterComponents("Faulty", {TFaultyWidget::StaticClass()});
  throw Exception("The widget's licence has run out");
}
void Initialization() {}
void Finalization() { throw Exception("The widget's licence server is gone"); }

const TPackageUnit Units[] = {SysInitUnit, {"FaultyWidgets", &Initialization, &Finalization, &Register}};
const char* const Requires[] = {"vcl50"};

}  // namespace

DEFINE_PACKAGE_REQUIRES(Units, Requires, "FAULTY WIDGETS", pfRunDesign)
