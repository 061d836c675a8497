// Type information: what a class publishes (properties in declaration order, published
// methods, published fields), the descriptors of property types, method pointers (events),
// and the generic property accessors the form-resource reader and writer use.
//
// Sections: type descriptors - identifier maps - method pointers - property, method and
// field records - class records - accessors - type deduction (TypeInfoOf) - enum macros.
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "vcl/SysUtils.h"

class TObject;
class TComponent;
struct TClassInfo;
using TClass = const TClassInfo*;
// A loaded module (program, shared library, package): the lowest address it is mapped at.
using HMODULE = std::uintptr_t;

// ---------------------------------------------------------------------------------------
// Type descriptors

enum TTypeKind : Byte { tkUnknown, tkInteger, tkEnumeration, tkString, tkSet, tkClass, tkMethod };

struct TTypeInfo {
  TTypeKind Kind = tkUnknown;
  String Name;
  std::int64_t MinValue = 0;  // tkInteger, tkEnumeration
  std::int64_t MaxValue = 0;
  std::vector<String> EnumNames;              // tkEnumeration: the name of value i at i
  const TTypeInfo* CompType = nullptr;        // tkSet: the element enumeration
  TClass ClassType = nullptr;                 // tkClass
  const std::type_info* Signature = nullptr;  // tkMethod: the handler's function type

  static TTypeInfo MakeInteger(String Name, std::int64_t Min, std::int64_t Max);
  // Names as the enumeration lists them, comma separated ("taLeftJustify, taCenter").
  static TTypeInfo MakeEnumeration(String Name, std::string_view CommaNames);
  static TTypeInfo MakeSet(String Name, const TTypeInfo* Element);
  static TTypeInfo MakeClass(TClass Class);
  static TTypeInfo MakeMethod(String Name, const std::type_info& Signature);
  static TTypeInfo MakeString(String Name);
};
using PTypeInfo = const TTypeInfo*;

PTypeInfo TypeInfoInteger();  // Integer: 32-bit signed
PTypeInfo TypeInfoBoolean();  // enumeration False, True
PTypeInfo TypeInfoString();

String GetEnumName(PTypeInfo TypeInfo, std::int64_t Value);   // "" when out of range
int GetEnumValue(PTypeInfo TypeInfo, std::string_view Name);  // case-insensitive; -1 if none

// ---------------------------------------------------------------------------------------
// Identifier maps of integer types (colour names such as clBtnFace, cursor names ...):
// registered by the unit that defines the type; the reader and writer use them for every
// property of that type.

struct TIdentMapEntry {
  Integer Value;
  const char* Name;
};
void RegisterIntegerConsts(PTypeInfo IntegerType, std::span<const TIdentMapEntry> Map);
bool IdentToInt(std::string_view Ident, Integer& Value, std::span<const TIdentMapEntry> Map);
bool IntToIdent(Integer Value, String& Ident, std::span<const TIdentMapEntry> Map);
// Through the maps registered for the type (matched by type name); false when none matches.
bool FindIdentToInt(PTypeInfo IntegerType, std::string_view Ident, Integer& Value);
bool FindIntToIdent(PTypeInfo IntegerType, Integer Value, String& Ident);

// ---------------------------------------------------------------------------------------
// Method pointers. A TMethod is the untyped form: the object, the member function and the
// caller for its signature. TMethodPtr<Sig> is the typed event type (TNotifyEvent ...):
//   FOnClick = TNotifyEvent(Form, &TForm1::Button1Click);
//   if (FOnClick) FOnClick(this);
// A method pointer made from a published method can be written to a form resource by its
// name; one made from a plain function (FromFunction) works the same but is never stored.

struct TMethod {
  using TThunk = void (*)();
  static constexpr std::size_t CodeSize = 2 * sizeof(void*);

  TObject* Data = nullptr;
  TThunk Thunk = nullptr;                            // the caller for Signature, cast back before use
  alignas(void*) unsigned char Code[CodeSize] = {};  // the member function pointer's bytes
  std::shared_ptr<void> Closure;                     // a plain function (FromFunction)
  const std::type_info* Signature = nullptr;

  bool Assigned() const { return Thunk != nullptr; }
  // Same function (whatever the object): compared by code and signature, not by the caller's
  // address, which may differ between modules.
  bool SameCode(const TMethod& Other) const {
    if (Assigned() != Other.Assigned()) return false;
    if (!Assigned()) return true;
    return std::memcmp(Code, Other.Code, CodeSize) == 0 && Closure == Other.Closure && Signature &&
           Other.Signature && *Signature == *Other.Signature;
  }
  bool operator==(const TMethod& Other) const { return Data == Other.Data && SameCode(Other); }
};

[[noreturn]] void RaiseUnassignedEvent();
[[noreturn]] void RaiseMethodSignature();

template <class Sig>
class TMethodPtr;

template <class R, class... A>
class TMethodPtr<R(A...)> {
  using Caller = R (*)(const TMethod&, A...);

public:
  using Signature = R(A...);

  TMethodPtr() = default;
  TMethodPtr(std::nullptr_t) {}
  template <class T, class U>
  TMethodPtr(T* Obj, R (U::*Fn)(A...)) {
    static_assert(std::is_base_of_v<U, T>, "the method must belong to the object's class");
    if (!Obj || !Fn) return;
    *this = Unbound<U>(Fn);
    FMethod.Data = static_cast<TObject*>(static_cast<U*>(Obj));
  }
  // Code and caller without an object: the record of a published method.
  template <class U>
  static TMethodPtr Unbound(R (U::*Fn)(A...)) {
    static_assert(std::is_base_of_v<TObject, U>, "event handlers are methods of objects");
    static_assert(sizeof(Fn) <= TMethod::CodeSize);
    TMethodPtr m;
    std::memcpy(m.FMethod.Code, &Fn, sizeof(Fn));
    m.FMethod.Thunk = reinterpret_cast<TMethod::TThunk>(static_cast<Caller>(&CallMember<U>));
    m.FMethod.Signature = &typeid(Signature);
    return m;
  }
  template <class F>
  static TMethodPtr FromFunction(F&& Fn) {
    TMethodPtr m;
    m.FMethod.Closure = std::make_shared<std::function<Signature>>(std::forward<F>(Fn));
    m.FMethod.Thunk = reinterpret_cast<TMethod::TThunk>(static_cast<Caller>(&CallClosure));
    m.FMethod.Signature = &typeid(Signature);
    return m;
  }
  // The typed view of an untyped method; EInvalidCast when the signatures differ.
  static TMethodPtr FromMethod(const TMethod& M) {
    TMethodPtr m;
    if (!M.Assigned()) return m;
    if (!M.Signature || *M.Signature != typeid(Signature)) RaiseMethodSignature();
    m.FMethod = M;
    return m;
  }

  explicit operator bool() const { return FMethod.Assigned(); }
  R operator()(A... Args) const {
    if (!FMethod.Assigned()) RaiseUnassignedEvent();
    return reinterpret_cast<Caller>(FMethod.Thunk)(FMethod, std::forward<A>(Args)...);
  }
  const TMethod& Method() const { return FMethod; }
  TObject* Data() const { return FMethod.Data; }
  bool operator==(const TMethodPtr& Other) const { return FMethod == Other.FMethod; }

private:
  template <class U>
  static R CallMember(const TMethod& M, A... Args) {
    R (U::*Fn)(A...);
    std::memcpy(&Fn, M.Code, sizeof(Fn));
    return (static_cast<U*>(M.Data)->*Fn)(std::forward<A>(Args)...);
  }
  static R CallClosure(const TMethod& M, A... Args) {
    return (*static_cast<std::function<Signature>*>(M.Closure.get()))(std::forward<A>(Args)...);
  }

  TMethod FMethod;
};

// ---------------------------------------------------------------------------------------
// Published properties, methods and fields

struct TPropInfo {
  String Name;
  PTypeInfo PropType = nullptr;
  TClass Declarer = nullptr;  // the class that published (or republished) it

  // Accessors; the pair of PropType->Kind is set (ordinals: integer, enumeration, set).
  std::function<std::int64_t(TObject*)> GetOrd;
  std::function<void(TObject*, std::int64_t)> SetOrd;
  std::function<String(TObject*)> GetStr;
  std::function<void(TObject*, const String&)> SetStr;
  std::function<TObject*(TObject*)> GetObj;
  std::function<void(TObject*, TObject*)> SetObj;  // the value's class is checked by callers
  std::function<TMethod(TObject*)> GetMethod;
  std::function<void(TObject*, const TMethod&)> SetMethod;

  // Declared default of an ordinal property: without one the property is always stored.
  bool HasDefault = false;
  std::int64_t Default = 0;
  // Stored predicate: StoredProc when set, else StoredConst.
  std::function<bool(TObject*)> StoredProc;
  bool StoredConst = true;

  bool HasGetter() const { return GetOrd || GetStr || GetObj || GetMethod; }
  bool HasSetter() const { return SetOrd || SetStr || SetObj || SetMethod; }
};

struct TMethodInfo {
  String Name;
  TMethod Method;  // Data unset: bind it to an instance with Bind
  TMethod Bind(TObject* Instance) const {
    TMethod m = Method;
    m.Data = Instance;
    return m;
  }
};

// A published field: the reader sets the root's field of a component's name to the component
// it creates, and the component clears it when it leaves its owner.
struct TFieldInfo {
  String Name;
  TClass FieldClass = nullptr;
  std::function<void(TObject*, TObject*)> Set;
  std::function<TObject*(TObject*)> Get;
};

template <class T>
class TClassDef;

// ---------------------------------------------------------------------------------------
// The class reference's record. One per class, made on first use of T::StaticClass() and
// registered in the class registry; its published part is built on first use.

struct TClassInfo {
  using TFactory = TComponent* (*)(TComponent* AOwner);
  using TDefine = void (*)(TClassInfo& Info);

  // Instance: typeid of the class itself. DeclaresNotification: the class, or an ancestor
  // below TComponent, declares its own Notification (the parent's flag is added here).
  TClassInfo(const char* Name, TClass Parent, TFactory Factory, TDefine Define, const std::type_info& Instance,
             bool DeclaresNotification);
  ~TClassInfo();
  TClassInfo(const TClassInfo&) = delete;
  TClassInfo& operator=(const TClassInfo&) = delete;

  const String& ClassName() const { return FName; }
  TClass ClassParent() const { return FParent; }
  bool InheritsFrom(TClass AClass) const;
  // The virtual constructor taking an owner (component classes); EInvalidOperation for a
  // class without one (abstract, or no component).
  bool CanCreate() const { return FFactory != nullptr; }
  TComponent* Create(TComponent* AOwner) const;
  PTypeInfo ClassTypeInfo() const { return &FTypeInfo; }
  HMODULE Module() const { return FModule; }
  // The C++ type this class reference was made for; a class derived without its own class
  // reference has another typeid but answers its parent's reference.
  const std::type_info& InstanceType() const { return *FInstanceType; }
  // Whether forwarding a notification to an instance of exactly this class can reach a
  // Notification other than TComponent's own.
  bool HearsNotification() const { return FHearsNotification; }

  // Published part introduced by this class alone, in declaration order.
  const std::vector<TPropInfo>& OwnProps() const;
  const std::vector<TMethodInfo>& OwnMethods() const;
  const std::vector<TFieldInfo>& OwnFields() const;

  // Used by TClassDef while the published part is built.
  TPropInfo& AddProp(std::string_view Name);
  void AddMethod(TMethodInfo Info);
  void AddField(TFieldInfo Info);

private:
  void EnsureDefined() const;

  String FName;
  TClass FParent;
  TFactory FFactory;
  TDefine FDefine;
  HMODULE FModule;
  const std::type_info* FInstanceType;
  bool FHearsNotification;
  TTypeInfo FTypeInfo;
  mutable bool FDefined = false;
  mutable std::vector<TPropInfo> FProps;
  mutable std::vector<TMethodInfo> FMethods;
  mutable std::vector<TFieldInfo> FFields;
};

// ---------------------------------------------------------------------------------------
// Accessors

// All published properties, ancestors first, each in declaration order; a property that a
// descendant publishes again keeps its ancestor's place and takes the descendant's record.
std::vector<const TPropInfo*> GetPropList(TClass AClass);
const TPropInfo* GetPropInfo(TClass AClass, std::string_view PropName);  // case-insensitive
const TPropInfo* GetPropInfo(const TObject* Instance, std::string_view PropName);

std::int64_t GetOrdProp(TObject* Instance, const TPropInfo* Prop);
void SetOrdProp(TObject* Instance, const TPropInfo* Prop, std::int64_t Value);
String GetStrProp(TObject* Instance, const TPropInfo* Prop);
void SetStrProp(TObject* Instance, const TPropInfo* Prop, const String& Value);
TObject* GetObjectProp(TObject* Instance, const TPropInfo* Prop);
// Checks that Value is an instance of the property's class (EInvalidCast otherwise).
void SetObjectProp(TObject* Instance, const TPropInfo* Prop, TObject* Value);
TMethod GetMethodProp(TObject* Instance, const TPropInfo* Prop);
void SetMethodProp(TObject* Instance, const TPropInfo* Prop, const TMethod& Value);
bool IsStoredProp(TObject* Instance, const TPropInfo* Prop);
// By name; EInvalidOperation "Property X does not exist" for an unknown name.
std::int64_t GetOrdProp(TObject* Instance, std::string_view PropName);
void SetOrdProp(TObject* Instance, std::string_view PropName, std::int64_t Value);
String GetStrProp(TObject* Instance, std::string_view PropName);
void SetStrProp(TObject* Instance, std::string_view PropName, const String& Value);
TObject* GetObjectProp(TObject* Instance, std::string_view PropName);
void SetObjectProp(TObject* Instance, std::string_view PropName, TObject* Value);

// Published methods and fields, searched from the class up through its ancestors;
// names compare without regard to case.
const TMethodInfo* FindPublishedMethod(TClass AClass, std::string_view Name);
std::vector<const TMethodInfo*> GetMethodList(TClass AClass);
// Name of the published method of AClass (or an ancestor) that Method calls; "" if none.
String MethodName(TClass AClass, const TMethod& Method);
const TFieldInfo* FindPublishedField(TClass AClass, std::string_view Name);

// ---------------------------------------------------------------------------------------
// Type deduction: the descriptor of a C++ property type. Integers, bool, String, enumerations
// declared with DECLARE_ENUM (or any type with a TypeInfoFor overload), TSetOf<E>, pointers
// to TObject descendants and TMethodPtr<Sig>.

template <class V>
struct TTypeInfoOf;

namespace typinfo_detail {
template <class V>
struct IsSet : std::false_type {};
template <class E>
struct IsSet<TSetOf<E>> : std::true_type {};
template <class V>
struct IsMethodPtr : std::false_type {};
template <class Sig>
struct IsMethodPtr<TMethodPtr<Sig>> : std::true_type {};
template <class V>
concept HasTypeInfoFor = requires {
  TypeInfoFor(static_cast<const V*>(nullptr));
};
template <class V>
PTypeInfo IntegerInfo() {
  static const TTypeInfo Info = TTypeInfo::MakeInteger(std::is_same_v<V, Integer>        ? "Integer"
                                                       : std::is_same_v<V, Word>         ? "Word"
                                                       : std::is_same_v<V, Byte>         ? "Byte"
                                                       : std::is_same_v<V, Cardinal>     ? "Cardinal"
                                                       : std::is_same_v<V, std::int16_t> ? "Smallint"
                                                                                         : "ShortInt",
                                                       static_cast<std::int64_t>(std::numeric_limits<V>::min()),
                                                       static_cast<std::int64_t>(std::numeric_limits<V>::max()));
  return &Info;
}
}  // namespace typinfo_detail

template <class V>
PTypeInfo TypeInfoOf() {
  using namespace typinfo_detail;
  if constexpr (HasTypeInfoFor<V>) {
    return TypeInfoFor(static_cast<const V*>(nullptr));
  } else if constexpr (std::is_same_v<V, bool>) {
    return TypeInfoBoolean();
  } else if constexpr (std::is_same_v<V, Integer>) {
    return TypeInfoInteger();
  } else if constexpr (std::is_integral_v<V>) {
    static_assert(sizeof(V) <= 4, "64-bit integer properties are not supported");
    return IntegerInfo<V>();
  } else if constexpr (std::is_same_v<V, String>) {
    return TypeInfoString();
  } else if constexpr (IsSet<V>::value) {
    static const TTypeInfo Info =
        TTypeInfo::MakeSet("set of " + TypeInfoOf<typename V::Element>()->Name, TypeInfoOf<typename V::Element>());
    return &Info;
  } else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<TObject, std::remove_pointer_t<V>>) {
    return std::remove_pointer_t<V>::StaticClass()->ClassTypeInfo();
  } else if constexpr (IsMethodPtr<V>::value) {
    static const TTypeInfo Info = TTypeInfo::MakeMethod("", typeid(typename V::Signature));
    return &Info;
  } else {
    static_assert(sizeof(V) == 0, "no type information for this property type");
    return nullptr;
  }
}

// Ordinal values travel as 64-bit integers (sets as their bit masks).
template <class V>
std::int64_t ToOrd(const V& Value) {
  if constexpr (typinfo_detail::IsSet<V>::value)
    return static_cast<std::int64_t>(Value.Bits());
  else
    return static_cast<std::int64_t>(Value);
}
template <class V>
V FromOrd(std::int64_t Value) {
  if constexpr (typinfo_detail::IsSet<V>::value)
    return V::FromBits(static_cast<std::uint64_t>(Value));
  else if constexpr (std::is_same_v<V, bool>)
    return Value != 0;
  else
    return static_cast<V>(Value);
}

// Declares a one-byte enumeration with consecutive values from 0 and its type information,
// at namespace scope (the type information is found by argument-dependent lookup):
//   DECLARE_ENUM(TAlignment, taLeftJustify, taRightJustify, taCenter)
#define DECLARE_ENUM(E, ...)                                                    \
  enum E : std::uint8_t { __VA_ARGS__ };                                        \
  inline PTypeInfo TypeInfoFor(const E*) {                                      \
    static const TTypeInfo Info = TTypeInfo::MakeEnumeration(#E, #__VA_ARGS__); \
    return &Info;                                                               \
  }
// Type information for an enumeration declared elsewhere (values consecutive from 0).
#define DECLARE_ENUM_TYPEINFO(E, ...)                                           \
  inline PTypeInfo TypeInfoFor(const E*) {                                      \
    static const TTypeInfo Info = TTypeInfo::MakeEnumeration(#E, #__VA_ARGS__); \
    return &Info;                                                               \
  }
