// TObject, TPersistent and TComponent.
#include "vcl/Classes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "vcl/RegistryInternal.h"
#include "vcl/Streaming.h"

// ---------------------------------------------------------------------------------------
// TObject

TObject::~TObject() = default;

TClass TObject::StaticClass() {
  static const TClassInfo Info("TObject", nullptr, nullptr, &DefineClassThunk<TObject>, typeid(TObject), false);
  return &Info;
}
[[maybe_unused]] static const TClass ClassRegistration_TObject = TObject::StaticClass();

TClass TObject::ClassType() const { return StaticClass(); }

void TObject::DefinePublished(TClassDef<TObject>&) {}

// Out of line on purpose: the compiler then pairs it with the destroying delete below
// instead of seeing a global allocation released by a class deallocation.
void* TObject::operator new(std::size_t Size) { return ::operator new(Size); }
void TObject::operator delete(void* Storage) noexcept { ::operator delete(Storage); }

void TObject::operator delete(TObject* Obj, std::destroying_delete_t) {
  if (!Obj) return;
  Obj->BeforeDestruction();
  void* storage = dynamic_cast<void*>(Obj);
  Obj->~TObject();
  ::operator delete(storage);
}

TPropBuilder& TPropBuilder::Type(PTypeInfo Info) {
  if (Info && FProp.PropType && Info->Kind == FProp.PropType->Kind) FProp.PropType = Info;
  return *this;
}

// ---------------------------------------------------------------------------------------
// TPersistent

DEFINE_CLASS(TPersistent) {}

void TPersistent::Assign(TPersistent* Source) {
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  String source = Source ? Source->ClassName() : String("nil");
  throw EConvertError("Cannot assign a " + source + " to a " + ClassName());
}

String TPersistent::GetNamePath() {
  String s = ClassName();
  if (TPersistent* owner = GetOwner()) {
    String path = owner->GetNamePath();
    if (!path.empty()) s = path + "." + s;
  }
  return s;
}

void TPersistent::DefineProperties(TFiler*) {}

// ---------------------------------------------------------------------------------------
// TComponent

DEFINE_CLASS(TComponent) {
  Def.Property("Name", &TComponent::FName, &TComponent::SetName).Stored(false);
  Def.Property("Tag", &TComponent::FTag, &TComponent::FTag).Default(0);
}

namespace vcl_internal {
thread_local bool GConstructingForRead = false;
}

TComponent::TComponent(TComponent* AOwner) {
  if (vcl_internal::GConstructingForRead) {
    vcl_internal::GConstructingForRead = false;  // not for what its constructor creates
    FComponentState.Include(csLoading);
  }
  if (AOwner) AOwner->InsertComponent(this);
}

void TComponent::BeforeDestruction() { Destroying(); }

TComponent::~TComponent() {
  Destroying();
  // Each one removes itself from FFreeNotifies through RemoveFreeNotification, so walk a
  // shrinking list from its end.
  while (!FFreeNotifies.empty()) {
    TComponent* c = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    c->RemoveFreeNotification(this);
    c->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
  if (Index < 0 || Index >= ComponentCount())
    throw EListError("List index out of bounds (" + IntToStr(Index) + ")");
  return FComponents[static_cast<std::size_t>(Index)];
}

int TComponent::ComponentIndex() const {
  if (!FOwner) return -1;
  auto& v = FOwner->FComponents;
  auto it = std::find(v.begin(), v.end(), this);
  return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

TComponent* TComponent::FindComponent(std::string_view AName) const {
  if (AName.empty()) return nullptr;
  auto it = FNames.find(UpperCase(AName));
  return it == FNames.end() ? nullptr : it->second.First;
}

void TComponent::NameAdded(TComponent* AComponent) {
  if (AComponent->FName.empty()) return;
  TNameEntry& e = FNames[UpperCase(AComponent->FName)];
  if (++e.Count == 1) {
    e.First = AComponent;
  } else {
    // A name held twice: the first holder in component order is the one found.
    e.First = *std::find_if(FComponents.begin(), FComponents.end(),
                            [&](TComponent* c) { return SameText(c->FName, AComponent->FName); });
  }
}

void TComponent::NameRemoved(TComponent* AComponent) {
  if (AComponent->FName.empty()) return;
  auto it = FNames.find(UpperCase(AComponent->FName));
  if (it == FNames.end()) return;
  TNameEntry& e = it->second;
  if (--e.Count == 0) {
    FNames.erase(it);
  } else if (e.First == AComponent) {
    e.First = *std::find_if(FComponents.begin(), FComponents.end(), [&](TComponent* c) {
      return c != AComponent && SameText(c->FName, AComponent->FName);
    });
  }
}

void TComponent::SetName(const String& NewName) {
  if (FName == NewName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  if (FOwner)
    FOwner->ValidateRename(this, FName, NewName);
  else
    ValidateRename(nullptr, FName, NewName);
  SetReference(false);
  if (FOwner) FOwner->NameRemoved(this);
  FName = NewName;
  if (FOwner) FOwner->NameAdded(this);
  SetReference(true);
}

void TComponent::ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) {
  if (AComponent && !SameText(CurName, NewName) && !NewName.empty()) {
    TComponent* other = FindComponent(NewName);
    if (other && other != AComponent) throw EComponentError("A component named " + NewName + " already exists");
  }
}

void TComponent::SetReference(bool Enable) {
  if (!FOwner || FName.empty()) return;
  if (const TFieldInfo* f = FindPublishedField(FOwner->ClassType(), FName)) {
    if (!Enable) {
      if (f->Get(FOwner) == this) f->Set(FOwner, nullptr);
    } else if (InheritsFrom(f->FieldClass)) {
      f->Set(FOwner, this);
    }
  }
}

void TComponent::Insert(TComponent* AComponent) {
  FComponents.push_back(AComponent);
  try {
    FMayHear.push_back(1);
  } catch (...) {
    FComponents.pop_back();  // the two lists stay entry for entry
    throw;
  }
  AComponent->FOwner = this;
  try {
    NameAdded(AComponent);
  } catch (...) {
    FComponents.pop_back();
    FMayHear.pop_back();
    AComponent->FOwner = nullptr;
    throw;
  }
  MayHearAgain();  // an owner passes notifications on
}

void TComponent::Remove(TComponent* AComponent) {
  AComponent->FOwner = nullptr;
  // From the end: an owner frees its components last to first.
  auto it = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
  if (it != FComponents.rend()) {
    NameRemoved(AComponent);
    const auto at = FComponents.size() - 1 - static_cast<std::size_t>(it - FComponents.rbegin());
    FMayHear.erase(FMayHear.begin() + static_cast<std::ptrdiff_t>(at));
    FComponents.erase(FComponents.begin() + static_cast<std::ptrdiff_t>(at));
  }
}

void TComponent::MayHearAgain() {
  if (!FOwner) return;
  auto& v = FOwner->FComponents;
  // From the end: the component being built is nearly always the last one.
  for (std::size_t i = v.size(); i-- > 0;)
    if (v[i] == this) {
      FOwner->FMayHear[i] = 1;
      return;
    }
}

void vcl_detail::ComponentClassChanges(TComponent* Instance) { Instance->MayHearAgain(); }

void TComponent::InsertComponent(TComponent* AComponent) {
  if (!AComponent) return;
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  ValidateRename(AComponent, String(), AComponent->FName);
  Insert(AComponent);
  AComponent->SetReference(true);
  if (FComponentState.Contains(csDesigning)) AComponent->SetDesigning(true);
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  if (!AComponent || AComponent->FOwner != this) return;
  Notification(AComponent, opRemove);
  AComponent->SetReference(false);
  Remove(AComponent);
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* c = FComponents.back();
    // A component that others watch tells its siblings through the owner; the rest leave
    // quietly, as nobody can hold them but their owner.
    if (c->FComponentState.Contains(csFreeNotification))
      RemoveComponent(c);
    else
      Remove(c);
    delete c;
  }
}

void TComponent::Destroying() {
  if (FComponentState.Contains(csDestroying)) return;
  FComponentState.Include(csDestroying);
  for (TComponent* c : FComponents) c->Destroying();
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  if (!FOwner || AComponent->FOwner != FOwner) {
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
      FFreeNotifies.push_back(AComponent);
      MayHearAgain();
      AComponent->FreeNotification(this);
    }
  }
  FComponentState.Include(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  auto it = std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent);
  if (it == FFreeNotifies.end()) return;
  FFreeNotifies.erase(it);
  AComponent->RemoveFreeNotification(this);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
  if (Value)
    FComponentState.Include(csDesigning);
  else
    FComponentState.Exclude(csDesigning);
  if (SetChildren)
    for (TComponent* c : FComponents) c->SetDesigning(Value, true);
}

bool TComponent::CanHearNotification() const {
  if (!FFreeNotifies.empty() || !FComponents.empty()) return true;
  // typeid follows the object through construction and destruction as virtual calls do.
  const std::type_info& now = typeid(*this);
  if (&now == FQuietType) return false;
  TClass cls = ClassType();
  if (cls->HearsNotification() || cls->InstanceType() != now) return true;
  FQuietType = &now;
  return false;
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove && AComponent) RemoveFreeNotification(AComponent);
  // Handlers may free or add components: walk from the end and re-clamp after each call.
  // A component that cannot hear would only run this base again with nothing to do, and
  // passing it changes no count, so the walk jumps straight to the next one that may hear
  // (an owner of many plain components would otherwise pay for each of them on every
  // insert and remove).
  int i = ComponentCount() - 1;
  while (i >= 0) {
    if (i < ComponentCount()) {
      const void* hit = memrchr(FMayHear.data(), 1, static_cast<std::size_t>(i) + 1);
      int k = hit ? static_cast<int>(static_cast<const unsigned char*>(hit) - FMayHear.data()) : -1;
      VerifyQuiet(k + 1, i);
      if (k < 0) break;
      i = k;
      TComponent* c = FComponents[static_cast<std::size_t>(i)];
      if (c->CanHearNotification())
        c->Notification(AComponent, Operation);
      else if (Operation != opInsert || c != AComponent)
        FMayHear[static_cast<std::size_t>(i)] = 0;  // not while it is still a bare TComponent
    }
    --i;
    if (i >= ComponentCount()) i = ComponentCount() - 1;
  }
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
#define VCL_VERIFY_QUIET 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VCL_VERIFY_QUIET 1
#endif
#endif

void TComponent::VerifyQuiet([[maybe_unused]] int From, [[maybe_unused]] int To) const {
#ifdef VCL_VERIFY_QUIET
  // Checked builds: a component passed by must really be unable to hear. One that can is
  // built from a class derived without DECLARE_CLASS whose base had the owner notify while
  // it was being built (see the top of Classes.h).
  for (int j = From; j <= To; ++j) {
    TComponent* c = FComponents[static_cast<std::size_t>(j)];
    if (c->CanHearNotification()) {
      std::fprintf(stderr,
                   "TComponent::Notification: %s (a %s) was passed by but can hear; declare "
                   "its class with DECLARE_CLASS\n",
                   c->FName.c_str(), typeid(*c).name());
      std::abort();
    }
  }
#endif
}

void TComponent::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  auto lo = [this] { return static_cast<std::int16_t>(FDesignInfo & 0xFFFF); };
  auto hi = [this] { return static_cast<std::int16_t>((static_cast<std::uint32_t>(FDesignInfo) >> 16) & 0xFFFF); };
  auto set = [this](std::int16_t Lo, std::int16_t Hi) {
    FDesignInfo = static_cast<Integer>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(Hi)) << 16) |
                                       static_cast<std::uint16_t>(Lo));
  };
  Filer->DefineProperty(
      "Left", [=](TReader& Reader) { set(static_cast<std::int16_t>(Reader.ReadInteger()), hi()); },
      [=](TWriter& Writer) { Writer.WriteInteger(lo()); }, lo() != 0);
  Filer->DefineProperty(
      "Top", [=](TReader& Reader) { set(lo(), static_cast<std::int16_t>(Reader.ReadInteger())); },
      [=](TWriter& Writer) { Writer.WriteInteger(hi()); }, hi() != 0);
}

void TComponent::Loaded() { FComponentState.Exclude(csLoading); }

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  if (Root != this) return;
  // A copy: a writer's callback must not see the list change under it.
  std::vector<TComponent*> owned = FComponents;
  for (TComponent* c : owned)
    if (!c->HasParent()) Proc(c);
}
