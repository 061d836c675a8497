// Type descriptors, class records, the class registry, identifier maps and the generic
// property accessors.
#include "vcl/TypInfo.h"

#include <algorithm>

#include "vcl/Classes.h"
#include "vcl/RegistryInternal.h"
#include "vcl/Resources.h"

// ---------------------------------------------------------------------------------------
// Type descriptors

TTypeInfo TTypeInfo::MakeInteger(String Name, std::int64_t Min, std::int64_t Max) {
  TTypeInfo t;
  t.Kind = tkInteger;
  t.Name = std::move(Name);
  t.MinValue = Min;
  t.MaxValue = Max;
  return t;
}

// A name's position in the list becomes its value, so "False, True" gives False at 0 and True at
// 1, with a MaxValue of 1. The text is only split at commas and trimmed, so the names must stand
// for consecutive values from 0.
TTypeInfo TTypeInfo::MakeEnumeration(String Name, std::string_view CommaNames) {
  TTypeInfo t;
  t.Kind = tkEnumeration;
  t.Name = std::move(Name);
  std::size_t start = 0;
  // The test is <= so that a start equal to the size still runs once: substr then yields an empty
  // item, which is dropped, and start moves past the end. A trailing comma or an empty list
  // therefore adds no name.
  while (start <= CommaNames.size()) {
    std::size_t comma = CommaNames.find(',', start);
    if (comma == std::string_view::npos) comma = CommaNames.size();
    String item = Trim(CommaNames.substr(start, comma - start));
    if (!item.empty()) t.EnumNames.push_back(item);
    start = comma + 1;
  }
  t.MinValue = 0;
  // An empty list leaves MaxValue at -1, below MinValue, so the range holds no value.
  t.MaxValue = static_cast<std::int64_t>(t.EnumNames.size()) - 1;
  return t;
}

// Only the pointer to the element descriptor is kept, so Element must outlive the set's
// descriptor. TypeInfoOf meets this with descriptors held in function-local statics.
TTypeInfo TTypeInfo::MakeSet(String Name, const TTypeInfo* Element) {
  TTypeInfo t;
  t.Kind = tkSet;
  t.Name = std::move(Name);
  t.CompType = Element;
  return t;
}

TTypeInfo TTypeInfo::MakeClass(TClass Class) {
  TTypeInfo t;
  t.Kind = tkClass;
  // A null class is accepted and gives an empty name; the TClassInfo constructor relies on this
  // and fills in the name and class itself.
  t.Name = Class ? Class->ClassName() : String();
  t.ClassType = Class;
  return t;
}

TTypeInfo TTypeInfo::MakeMethod(String Name, const std::type_info& Signature) {
  TTypeInfo t;
  t.Kind = tkMethod;
  t.Name = std::move(Name);
  // Keeping the address is enough because type_info objects last until the program ends.
  t.Signature = &Signature;
  return t;
}

TTypeInfo TTypeInfo::MakeString(String Name) {
  TTypeInfo t;
  t.Kind = tkString;
  t.Name = std::move(Name);
  return t;
}

PTypeInfo TypeInfoInteger() {
  // Built on the first call, so it can already be used while other static objects are being
  // initialised, and later calls return the same address.
  static const TTypeInfo info = TTypeInfo::MakeInteger("Integer", INT32_MIN, INT32_MAX);
  return &info;
}

PTypeInfo TypeInfoBoolean() {
  static const TTypeInfo info = TTypeInfo::MakeEnumeration("Boolean", "False, True");
  return &info;
}

PTypeInfo TypeInfoString() {
  static const TTypeInfo info = TTypeInfo::MakeString("String");
  return &info;
}

String GetEnumName(PTypeInfo TypeInfo, std::int64_t Value) {
  if (!TypeInfo || TypeInfo->Kind != tkEnumeration) return String();
  // The range is tested while the value is still signed; after the cast to size_t a negative value
  // would become a huge index.
  if (Value < 0 || Value >= static_cast<std::int64_t>(TypeInfo->EnumNames.size())) return String();
  return TypeInfo->EnumNames[static_cast<std::size_t>(Value)];
}

int GetEnumValue(PTypeInfo TypeInfo, std::string_view Name) {
  // A null or non-enumeration descriptor gives the same -1 as an unknown name, so callers cannot
  // tell these cases apart.
  if (!TypeInfo || TypeInfo->Kind != tkEnumeration) return -1;
  for (std::size_t i = 0; i < TypeInfo->EnumNames.size(); ++i)
    if (SameText(TypeInfo->EnumNames[i], Name)) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------------------------------
// Identifier maps

namespace {
// A registered map with its own copies of the type name and the identifiers, so the caller's array
// and its character pointers need not outlive the registration call.
struct TIdentMapCopy {
  String TypeName;
  std::vector<std::pair<Integer, String>> Entries;
};
std::vector<TIdentMapCopy>& IdentMaps() {
  static auto* maps = new std::vector<TIdentMapCopy>;  // lives as long as the process
  return *maps;
}
}  // namespace

// Registering again for a type name that is already known, compared without case, replaces the
// whole earlier map; entries are not merged.
void RegisterIntegerConsts(PTypeInfo IntegerType, std::span<const TIdentMapEntry> Map) {
  if (!IntegerType) return;
  TIdentMapCopy copy;
  copy.TypeName = IntegerType->Name;
  for (const TIdentMapEntry& e : Map) copy.Entries.emplace_back(e.Value, e.Name);
  auto& maps = IdentMaps();
  for (auto& m : maps)
    if (SameText(m.TypeName, copy.TypeName)) {
      m = std::move(copy);
      return;
    }
  maps.push_back(std::move(copy));
}

// Takes the first entry that matches without regard to case. Value is left untouched when the
// result is false.
bool IdentToInt(std::string_view Ident, Integer& Value, std::span<const TIdentMapEntry> Map) {
  for (const TIdentMapEntry& e : Map)
    if (SameText(e.Name, Ident)) {
      Value = e.Value;
      return true;
    }
  return false;
}

// When several names share a value, the first one in the map is returned, so the order of entries
// decides which name is preferred.
bool IntToIdent(Integer Value, String& Ident, std::span<const TIdentMapEntry> Map) {
  for (const TIdentMapEntry& e : Map)
    if (e.Value == Value) {
      Ident = e.Name;
      return true;
    }
  return false;
}

// Searches the registered copies, not a map passed in. Comparing type names rather than descriptor
// addresses lets two descriptors of the same name share one map.
bool FindIdentToInt(PTypeInfo IntegerType, std::string_view Ident, Integer& Value) {
  if (!IntegerType) return false;
  for (const auto& m : IdentMaps())
    if (SameText(m.TypeName, IntegerType->Name))
      for (const auto& [v, name] : m.Entries)
        if (SameText(name, Ident)) {
          Value = v;
          return true;
        }
  return false;
}

// The reverse of FindIdentToInt, with the same matching by type name; the earliest entry for the
// value wins and Ident is unchanged on failure.
bool FindIntToIdent(PTypeInfo IntegerType, Integer Value, String& Ident) {
  if (!IntegerType) return false;
  for (const auto& m : IdentMaps())
    if (SameText(m.TypeName, IntegerType->Name))
      for (const auto& [v, name] : m.Entries)
        if (v == Value) {
          Ident = name;
          return true;
        }
  return false;
}

void RaiseUnassignedEvent() { throw EInvalidOperation("Event handler not assigned"); }
void RaiseMethodSignature() { throw EInvalidCast("Method signature does not match the event type"); }

// ---------------------------------------------------------------------------------------
// Class records and the registry

namespace {
// Class records remove themselves from this list in their destructors, which can run during static
// destruction. A heap vector that is not deleted is still there for them, whatever the order of
// destruction.
std::vector<TClass>& Registry() {
  static auto* classes = new std::vector<TClass>;  // lives as long as the process
  return *classes;
}
}  // namespace

// The module is found from the address of the record itself, so the record's storage must lie in
// the module that owns the class. The notification flag is inherited: once an ancestor's record
// has it, its descendants' records have it too. Registration comes last, when the name and type
// descriptor that lookups read are filled in.
TClassInfo::TClassInfo(const char* Name, TClass Parent, TFactory Factory, TDefine Define,
                       const std::type_info& Instance, bool DeclaresNotification)
    : FName(Name),
      FParent(Parent),
      FFactory(Factory),
      FDefine(Define),
      FModule(ModuleOfAddress(this)),
      FInstanceType(&Instance),
      FHearsNotification(DeclaresNotification || (Parent && Parent->FHearsNotification)),
      FTypeInfo(TTypeInfo::MakeClass(nullptr)) {
  FTypeInfo.Name = FName;
  FTypeInfo.ClassType = this;
  RegisterClass(this);
}

// Drops the record from the registry before its memory goes; otherwise GetClass would read the
// name of a destroyed record.
TClassInfo::~TClassInfo() {
  vcl_internal::PaletteForgetClass(this);
  UnRegisterClass(this);
}

// Walks the parent chain comparing record addresses. A class inherits from itself, and a null
// AClass gives false.
bool TClassInfo::InheritsFrom(TClass AClass) const {
  for (TClass c = this; c; c = c->FParent)
    if (c == AClass) return true;
  return false;
}

TComponent* TClassInfo::Create(TComponent* AOwner) const {
  if (!FFactory) throw EInvalidOperation("Cannot create an instance of class " + FName);
  return FFactory(AOwner);
}

// Runs the define callback at most once, on the first request for properties, methods or fields. A
// nested request made during the callback returns at once and sees the lists as built so far.
void TClassInfo::EnsureDefined() const {
  if (FDefined) return;
  FDefined = true;  // before defining: a property of the class's own type asks again
  if (FDefine) FDefine(const_cast<TClassInfo&>(*this));
}

const std::vector<TPropInfo>& TClassInfo::OwnProps() const {
  EnsureDefined();
  return FProps;
}

const std::vector<TMethodInfo>& TClassInfo::OwnMethods() const {
  EnsureDefined();
  return FMethods;
}

const std::vector<TFieldInfo>& TClassInfo::OwnFields() const {
  EnsureDefined();
  return FFields;
}

// Called from the define callback, so it works on FProps directly instead of through OwnProps. The
// returned reference holds only until the next AddProp, since growing the vector may move the
// records.
TPropInfo& TClassInfo::AddProp(std::string_view Name) {
  for (TPropInfo& p : FProps)
    if (SameText(p.Name, Name)) {
      // Publishing a name twice in one class keeps its place in the order but starts from an empty
      // record, so no accessor, default or stored predicate of the earlier one lingers.
      p = TPropInfo();
      p.Name = String(Name);
      p.Declarer = this;
      return p;
    }
  FProps.emplace_back();
  FProps.back().Name = String(Name);
  FProps.back().Declarer = this;
  return FProps.back();
}

// Unlike AddProp, this does not look for an existing name; a repeated name is appended, and
// lookups by name find the first.
void TClassInfo::AddMethod(TMethodInfo Info) { FMethods.push_back(std::move(Info)); }
void TClassInfo::AddField(TFieldInfo Info) { FFields.push_back(std::move(Info)); }

void RegisterClass(TClass AClass) {
  if (!AClass) return;
  auto& r = Registry();
  // Duplicates are detected by record address, not by name, so two records with equal class names
  // can both be listed.
  if (std::find(r.begin(), r.end(), AClass) == r.end()) r.push_back(AClass);
}

void RegisterClasses(std::initializer_list<TClass> Classes) {
  for (TClass c : Classes) RegisterClass(c);
}

// Erases by address; a class that is not in the list, or a null one, changes nothing.
void UnRegisterClass(TClass AClass) {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), AClass), r.end());
}

namespace vcl_internal {
// Reads Module() from each listed record, so it must run while the records of the module being
// removed are still mapped.
void RegistryForgetModule(HMODULE Module) {
  auto& r = Registry();
  r.erase(std::remove_if(r.begin(), r.end(), [&](TClass c) { return c->Module() == Module; }), r.end());
}
}  // namespace vcl_internal

TClass GetClass(std::string_view ClassName) {
  // The scan follows registration order, so among classes of equal name the one registered first
  // is returned.
  for (TClass c : Registry())
    if (SameText(c->ClassName(), ClassName)) return c;
  return nullptr;
}

TClass FindClass(std::string_view ClassName) {
  TClass c = GetClass(ClassName);
  if (!c) throw EClassNotFound("Class " + String(ClassName) + " not found");
  return c;
}

// ---------------------------------------------------------------------------------------
// Accessors

std::vector<const TPropInfo*> GetPropList(TClass AClass) {
  // The chain is collected from the class up to its root and then walked backwards, which puts
  // ancestors first. If a parent publishes A and B and its child publishes C and A, the result is
  // the child's A, the parent's B, then C.
  std::vector<TClass> chain;
  for (TClass c = AClass; c; c = c->ClassParent()) chain.push_back(c);
  std::vector<const TPropInfo*> list;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const TPropInfo& p : (*it)->OwnProps()) {
      auto same =
          std::find_if(list.begin(), list.end(), [&](const TPropInfo* q) { return SameText(q->Name, p.Name); });
      if (same != list.end())
        *same = &p;
      else
        list.push_back(&p);
    }
  return list;
}

// Searches from the class upwards, so a republished property yields the descendant's record, the
// same one GetPropList shows. The pointer refers into the class record's own list.
const TPropInfo* GetPropInfo(TClass AClass, std::string_view PropName) {
  for (TClass c = AClass; c; c = c->ClassParent())
    for (const TPropInfo& p : c->OwnProps())
      if (SameText(p.Name, PropName)) return &p;
  return nullptr;
}

const TPropInfo* GetPropInfo(const TObject* Instance, std::string_view PropName) {
  // Starts from the class the instance reports at run time, not from the static type of the
  // pointer; a null instance gives null.
  return Instance ? GetPropInfo(Instance->ClassType(), PropName) : nullptr;
}

namespace {
// Accepts a null Prop and prints "?" for its name. Because it does not return, the accessors can
// use Prop right after their check.
[[noreturn]] void NoAccess(const TPropInfo* Prop, const char* What) {
  throw EInvalidOperation("Property " + (Prop ? Prop->Name : String("?")) + " " + What);
}
// Turns a failed lookup into an exception for the accessors that take a name; a null Instance ends
// in the same "does not exist" message.
const TPropInfo* Need(TObject* Instance, std::string_view PropName) {
  const TPropInfo* p = GetPropInfo(Instance, PropName);
  if (!p) throw EInvalidOperation("Property " + String(PropName) + " does not exist");
  return p;
}
}  // namespace

std::int64_t GetOrdProp(TObject* Instance, const TPropInfo* Prop) {
  // The presence of the accessor function decides, not the property's kind: a string property or a
  // write-only ordinal has no GetOrd and is refused here.
  if (!Prop || !Prop->GetOrd) NoAccess(Prop, "is no readable ordinal property");
  return Prop->GetOrd(Instance);
}

void SetOrdProp(TObject* Instance, const TPropInfo* Prop, std::int64_t Value) {
  if (!Prop || !Prop->SetOrd) NoAccess(Prop, "is no writable ordinal property");
  // The value is handed on as given; MinValue and MaxValue of the property type are not consulted
  // here.
  Prop->SetOrd(Instance, Value);
}

String GetStrProp(TObject* Instance, const TPropInfo* Prop) {
  if (!Prop || !Prop->GetStr) NoAccess(Prop, "is no readable string property");
  return Prop->GetStr(Instance);
}

void SetStrProp(TObject* Instance, const TPropInfo* Prop, const String& Value) {
  if (!Prop || !Prop->SetStr) NoAccess(Prop, "is no writable string property");
  Prop->SetStr(Instance, Value);
}

TObject* GetObjectProp(TObject* Instance, const TPropInfo* Prop) {
  if (!Prop || !Prop->GetObj) NoAccess(Prop, "is no readable class property");
  return Prop->GetObj(Instance);
}

void SetObjectProp(TObject* Instance, const TPropInfo* Prop, TObject* Value) {
  if (!Prop || !Prop->SetObj) NoAccess(Prop, "is no writable class property");
  // The setter itself does not check the class, so this test must come before it. Null passes,
  // which lets a reference be cleared.
  if (Value && !Value->InheritsFrom(Prop->PropType->ClassType)) throw EInvalidCast();
  Prop->SetObj(Instance, Value);
}

TMethod GetMethodProp(TObject* Instance, const TPropInfo* Prop) {
  if (!Prop || !Prop->GetMethod) NoAccess(Prop, "is no readable event");
  return Prop->GetMethod(Instance);
}

void SetMethodProp(TObject* Instance, const TPropInfo* Prop, const TMethod& Value) {
  if (!Prop || !Prop->SetMethod) NoAccess(Prop, "is no writable event");
  Prop->SetMethod(Instance, Value);
}

// Answers only the stored predicate. A comparison with the declared default is not part of it, so
// a property may count as stored while holding its default.
bool IsStoredProp(TObject* Instance, const TPropInfo* Prop) {
  if (!Prop) return false;
  if (Prop->StoredProc) return Prop->StoredProc(Instance);
  return Prop->StoredConst;
}

std::int64_t GetOrdProp(TObject* Instance, std::string_view PropName) {
  return GetOrdProp(Instance, Need(Instance, PropName));
}
void SetOrdProp(TObject* Instance, std::string_view PropName, std::int64_t Value) {
  SetOrdProp(Instance, Need(Instance, PropName), Value);
}
String GetStrProp(TObject* Instance, std::string_view PropName) {
  return GetStrProp(Instance, Need(Instance, PropName));
}
void SetStrProp(TObject* Instance, std::string_view PropName, const String& Value) {
  SetStrProp(Instance, Need(Instance, PropName), Value);
}
TObject* GetObjectProp(TObject* Instance, std::string_view PropName) {
  return GetObjectProp(Instance, Need(Instance, PropName));
}
void SetObjectProp(TObject* Instance, std::string_view PropName, TObject* Value) {
  SetObjectProp(Instance, Need(Instance, PropName), Value);
}

const TMethodInfo* FindPublishedMethod(TClass AClass, std::string_view Name) {
  for (TClass c = AClass; c; c = c->ClassParent())
    for (const TMethodInfo& m : c->OwnMethods())
      if (SameText(m.Name, Name)) return &m;
  return nullptr;
}

// Ancestors first, as in GetPropList, but without folding repeated names: a method published again
// by a descendant appears twice, the ancestor's record earlier.
std::vector<const TMethodInfo*> GetMethodList(TClass AClass) {
  std::vector<TClass> chain;
  for (TClass c = AClass; c; c = c->ClassParent()) chain.push_back(c);
  std::vector<const TMethodInfo*> list;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const TMethodInfo& m : (*it)->OwnMethods()) list.push_back(&m);
  return list;
}

String MethodName(TClass AClass, const TMethod& Method) {
  // SameCode treats two unassigned methods as equal, so an unassigned one is turned away before
  // the search.
  if (!Method.Assigned()) return String();
  for (TClass c = AClass; c; c = c->ClassParent())
    for (const TMethodInfo& m : c->OwnMethods())
      if (m.Method.SameCode(Method)) return m.Name;
  return String();
}

// The nearest class wins, so a field published again by a descendant hides the ancestor's field of
// that name.
const TFieldInfo* FindPublishedField(TClass AClass, std::string_view Name) {
  for (TClass c = AClass; c; c = c->ClassParent())
    for (const TFieldInfo& f : c->OwnFields())
      if (SameText(f.Name, Name)) return &f;
  return nullptr;
}
