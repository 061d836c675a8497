// A component package for the package tests: one component class registered on a palette
// page, unit initialisation and finalisation reported to the host, and module resources.
#include <dlfcn.h>

#include "vcl/Packages.h"
#include "vcl/Resources.h"

namespace {

void Trace(const char* What) {
  using TTrace = void (*)(const char*);
  if (auto trace = reinterpret_cast<TTrace>(dlsym(RTLD_DEFAULT, "VclTestPackageTrace"))) trace(What);
}

class TPackageWidget : public TComponent {
  DECLARE_CLASS(TPackageWidget, TComponent)
public:
  explicit TPackageWidget(TComponent* AOwner) : TComponent(AOwner) { SetTag(42); }
  Integer FLevel = 3;
};
DEFINE_CLASS(TPackageWidget) {
  Def.Property("Level", &TPackageWidget::FLevel, &TPackageWidget::FLevel).Default(3);
}

void UnitInitialization() { Trace("initialization"); }
void UnitFinalization() { Trace("finalization"); }
void Register() {
  Trace("register");
  RegisterComponents("Samples", {TPackageWidget::StaticClass()});
}

const TPackageUnit Units[] = {{"PackageWidgets", &UnitInitialization, &UnitFinalization, &Register}};

const TStringResource Description("DESCRIPTION", "TEST WIDGETS");
const TVersionResource Version({1, 0, 0, 0}, {1, 0, 0, 0},
                               {{"FileDescription", "Rowscope"},
                                {"InternalName", "Rowscope"},
                                {"ProductName", "Rowscope"}});

}  // namespace

static const char* const Requires[] = {"vcl50"};
DEFINE_PACKAGE_REQUIRES(Units, Requires, "TEST WIDGETS", pfRunDesign)
