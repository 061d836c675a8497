// The object model: TObject and class references, the class registry, TPersistent,
// TComponent (ownership, names, state, notifications), TList, TStrings and TStringList.
// Built in Classes.cpp; the lists in Lists.cpp.
//
// How a class takes part (copy this):
//
//   // Sample.h
//   DECLARE_ENUM(TSampleKind, skPlain, skFancy)
//   class TSample : public TComponent {
//     DECLARE_CLASS(TSample, TComponent)        // class reference, inherited, published part
//   public:
//     explicit TSample(TComponent* AOwner);      // the virtual constructor's signature
//     ~TSample() override;
//     TFont* Font() const { return FFont; }
//     void SetFont(TFont* Value);                 // assigns into FFont
//     TNotifyEvent OnClick() const { return FOnClick; }
//     void SetOnClick(TNotifyEvent Value) { FOnClick = Value; }
//     void Click() { if (FOnClick) FOnClick(this); }
//   protected:
//     void Loaded() override;
//   private:
//     void SetWidth(Integer Value);
//     void SetColor(TColor Value);
//     bool IsKindStored() const;
//     Integer FWidth = 160;
//     TSampleKind FKind = skPlain;
//     TColor FColor = clWindow;
//     TFont* FFont;                               // owned: nested values Font.Name ...
//     TComponent* FBuddy = nullptr;               // a reference: stored as the name
//     TNotifyEvent FOnClick;
//   };
//
//   // Sample.cpp: the published part, in the order the type information lists it
//   DEFINE_CLASS(TSample) {
//     Def.Property("Width", &TSample::FWidth, &TSample::SetWidth);   // no default: always stored
//     Def.Property("Kind", &TSample::FKind, &TSample::FKind).Default(skPlain)
//         .Stored(&TSample::IsKindStored);
//     Def.Property("Color", &TSample::FColor, &TSample::SetColor)
//         .Type(TypeInfo_TColor()).Default(clWindow);  // an integer type with colour names
//     Def.Property("Font", &TSample::Font, &TSample::SetFont);
//     Def.Property("Buddy", &TSample::FBuddy, &TSample::FBuddy);
//     Def.Property("OnClick", &TSample::FOnClick, &TSample::FOnClick);
//   }
//   // a form publishes its handlers and component fields:
//   DEFINE_CLASS(TForm1) {
//     Def.Field("Button1", &TForm1::Button1);
//     Def.Method("Button1Click", &TForm1::Button1Click);
//   }
//
// A getter or setter is a field (`&T::FWidth`) or a member function; a setter may be omitted
// (read-only). Ordinal properties are stored unless equal to their declared Default; strings
// unless empty; references and events when set; nested persistent objects write their own
// stored values. Stored(false) or a predicate `bool (T::*)() const` can veto any of them.
// A class property whose type is a TComponent is a reference (stored by name, fixed up after
// reading); any other TPersistent is nested (Font.Name = ...). Values that are no published
// property are declared in DefineProperties (TStrings stores Items.Strings that way).
//
// Lifetime: `delete Obj` (or the owner) frees; BeforeDestruction, and for a component
// csDestroying, come before the most derived destructor body. While a component reads from
// a form resource it has csLoading (already in its constructor) and csReading.
//
// Notifications: an owner passes Notification on only to owned components that can hear
// it: their class declares its own Notification (or an ancestor below TComponent does; the
// class reference records it), or they have free-notification links, or they own
// components. The rest are passed by in O(1) each, so an owner of many plain components
// pays per notification only for those that hear. A component's class is known only once
// built: the one being inserted always counts as hearing, and each class declared with
// DECLARE_CLASS reports when its part of the constructor begins. A class derived WITHOUT
// DECLARE_CLASS answers its parent's class reference; its objects are told apart by typeid
// and always hear, so such a class is safe as long as no constructor of its ancestors has
// the owner notify (creates or frees a component of the same owner). If one does, declare
// the class with DECLARE_CLASS: debug and sanitizer builds abort with a message when a
// component that was passed by could hear after all.
#pragma once
#include <functional>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

// ---------------------------------------------------------------------------------------
// Declaring classes

#define DECLARE_CLASS(T, Base)                                           \
public:                                                                  \
  using inherited = Base;                                                \
  static TClass StaticClass();                                           \
  TClass ClassType() const override { return StaticClass(); }            \
  static void DefinePublished(TClassDef<T>& Def);                        \
                                                                         \
private:                                                                 \
  [[no_unique_address]] vcl_detail::TClassStage<T> VCL_ClassStage{this}; \
                                                                         \
private:

// True when the Notification that T sees is not TComponent's own, i.e. T or an ancestor
// below TComponent declares it (name lookup finds the most derived declaration). Expanded
// inside T's own member so that a protected redeclaration is reachable; the generic lambda
// keeps the test out of classes that are no component.
#define VCL_DECLARES_NOTIFICATION(T)                                                                     \
  [](auto* Probe) {                                                                                      \
    using U = std::remove_pointer_t<decltype(Probe)>;                                                    \
    if constexpr (std::is_base_of_v<TComponent, U>)                                                      \
      return !std::is_same_v<decltype(&U::Notification), void (TComponent::*)(TComponent*, TOperation)>; \
    else                                                                                                 \
      return false;                                                                                      \
  }(static_cast<T*>(nullptr))

class TComponent;
namespace vcl_detail {
// A component's class changes while it is built, one class at a time: each class declared
// with DECLARE_CLASS tells its owner so when its part begins (see TComponent::Notification).
void ComponentClassChanges(TComponent* Instance);
template <class T>
struct TClassStage {
  explicit TClassStage(T* Instance) {
    // TComponent's own part is not built yet here; its constructor inserts and notifies.
    if constexpr (std::is_base_of_v<TComponent, T> && !std::is_same_v<TComponent, T>)
      ComponentClassChanges(Instance);
  }
};
}  // namespace vcl_detail

#define VCL_CONCAT2(a, b) a##b
#define VCL_CONCAT(a, b) VCL_CONCAT2(a, b)
#define DEFINE_CLASS(T)                                                                                    \
  TClass T::StaticClass() {                                                                                \
    static const TClassInfo Info(#T, T::inherited::StaticClass(), ClassFactory<T>(), &DefineClassThunk<T>, \
                                 typeid(T), VCL_DECLARES_NOTIFICATION(T));                                 \
    return &Info;                                                                                          \
  }                                                                                                        \
  [[maybe_unused]] static const TClass VCL_CONCAT(ClassRegistration_, T) = T::StaticClass();               \
  void T::DefinePublished([[maybe_unused]] TClassDef<T>& Def)

// ---------------------------------------------------------------------------------------
// TObject

class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject();

  static TClass StaticClass();
  virtual TClass ClassType() const;
  const String& ClassName() const { return ClassType()->ClassName(); }
  TClass ClassParent() const { return ClassType()->ClassParent(); }
  bool InheritsFrom(TClass AClass) const { return ClassType()->InheritsFrom(AClass); }
  static void DefinePublished(TClassDef<TObject>& Def);

  // Runs before the most derived destructor when the object is deleted.
  virtual void BeforeDestruction() {}
  // `delete Obj` runs BeforeDestruction first, as freeing an object does in the framework.
  static void operator delete(TObject* Obj, std::destroying_delete_t);
  // The allocation that pairs with it (and placement, which the class form would hide).
  static void* operator new(std::size_t Size);
  static void* operator new(std::size_t, void* Where) noexcept { return Where; }
  // Only for a constructor that throws: a delete expression always takes the destroying form.
  static void operator delete(void* Storage) noexcept;
  static void operator delete(void*, void*) noexcept {}
};

// The checked cast: nullptr stays nullptr; an object of another class raises EInvalidCast
// "Invalid class typecast".
template <class T>
T* As(TObject* Obj) {
  if (!Obj) return nullptr;
  if (!Obj->InheritsFrom(T::StaticClass())) throw EInvalidCast();
  return static_cast<T*>(Obj);
}
template <class T>
const T* As(const TObject* Obj) {
  return As<T>(const_cast<TObject*>(Obj));
}
template <class T>
bool Is(const TObject* Obj) {
  return Obj && Obj->InheritsFrom(T::StaticClass());
}
template <class T>
void FreeAndNil(T*& Obj) {
  T* o = Obj;
  Obj = nullptr;
  delete o;
}

// A class reference restricted to T and its descendants (`class of T`).
template <class T>
class TClassOf {
public:
  TClassOf() = default;
  TClassOf(std::nullptr_t) {}
  TClassOf(TClass C) : FClass(C) {  // EInvalidCast for a class outside T's family
    if (C && !C->InheritsFrom(T::StaticClass())) throw EInvalidCast();
  }
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  TClassOf(TClassOf<U> C) : FClass(C) {}
  operator TClass() const { return FClass; }
  TClass operator->() const { return FClass; }
  explicit operator bool() const { return FClass != nullptr; }
  // The virtual constructor: the class's own constructor with AOwner.
  T* Create(TComponent* AOwner) const { return static_cast<T*>(FClass->Create(AOwner)); }

private:
  TClass FClass = nullptr;
};

// The class registry: every class defined with DEFINE_CLASS is registered while its module
// loads and unregistered when it unloads; RegisterClass adds classes by hand.
void RegisterClass(TClass AClass);
void RegisterClasses(std::initializer_list<TClass> Classes);
void UnRegisterClass(TClass AClass);
TClass GetClass(std::string_view ClassName);   // nullptr when unknown; case-insensitive
TClass FindClass(std::string_view ClassName);  // EClassNotFound "Class X not found"

// ---------------------------------------------------------------------------------------
// Building the published part (used inside DEFINE_CLASS through `Def`)

class TPropBuilder {
public:
  explicit TPropBuilder(TPropInfo& Prop) : FProp(Prop) {}
  template <class V>
  TPropBuilder& Default(V Value) {
    FProp.HasDefault = true;
    FProp.Default = ToOrd(Value);
    return *this;
  }
  TPropBuilder& NoDefault() {
    FProp.HasDefault = false;
    return *this;
  }
  TPropBuilder& Stored(bool Value) {
    FProp.StoredProc = nullptr;
    FProp.StoredConst = Value;
    return *this;
  }
  template <class C>
  TPropBuilder& Stored(bool (C::*Pred)() const) {
    FProp.StoredProc = [Pred](TObject* o) { return (static_cast<const C*>(o)->*Pred)(); };
    return *this;
  }
  template <class C>
  TPropBuilder& Stored(bool (C::*Pred)()) {
    FProp.StoredProc = [Pred](TObject* o) { return (static_cast<C*>(o)->*Pred)(); };
    return *this;
  }
  // A named integer type (TColor, TCursor ...) whose identifiers the reader and writer use.
  TPropBuilder& Type(PTypeInfo Info);

private:
  TPropInfo& FProp;
};

template <class T>
class TClassDef {
public:
  explicit TClassDef(TClassInfo& Info) : FInfo(Info) {}

  template <class G, class S>
  TPropBuilder Property(std::string_view Name, G Getter, S Setter) {
    using V = std::decay_t<std::invoke_result_t<G, T*>>;
    TPropInfo& p = FInfo.AddProp(Name);
    p.PropType = TypeInfoOf<V>();
    auto get = [Getter](TObject* o) -> V { return std::invoke(Getter, static_cast<T*>(o)); };
    constexpr bool writable = !std::is_same_v<S, std::nullptr_t>;
    auto set = [=](TObject* o, const V& v) {  // captures Setter only when writable
      if constexpr (writable) {
        if constexpr (std::is_member_object_pointer_v<S>)
          std::invoke(Setter, static_cast<T*>(o)) = v;
        else
          std::invoke(Setter, static_cast<T*>(o), v);
      }
    };
    if constexpr (std::is_same_v<V, String>) {
      p.GetStr = get;
      if constexpr (writable) p.SetStr = set;
    } else if constexpr (std::is_pointer_v<V>) {
      p.GetObj = [get](TObject* o) -> TObject* { return get(o); };
      if constexpr (writable) p.SetObj = [set](TObject* o, TObject* v) { set(o, static_cast<V>(v)); };
    } else if constexpr (typinfo_detail::IsMethodPtr<V>::value) {
      p.GetMethod = [get](TObject* o) { return get(o).Method(); };
      if constexpr (writable) p.SetMethod = [set](TObject* o, const TMethod& m) { set(o, V::FromMethod(m)); };
    } else {
      p.GetOrd = [get](TObject* o) { return ToOrd(get(o)); };
      if constexpr (writable) p.SetOrd = [set](TObject* o, std::int64_t v) { set(o, FromOrd<V>(v)); };
    }
    return TPropBuilder(p);
  }
  template <class G>
  TPropBuilder Property(std::string_view Name, G Getter) {
    return Property(Name, Getter, nullptr);
  }

  template <class C, class R, class... A>
  void Method(std::string_view Name, R (C::*Fn)(A...)) {
    static_assert(std::is_base_of_v<C, T>);
    TMethodInfo m;
    m.Name = String(Name);
    m.Method = TMethodPtr<R(A...)>::template Unbound<C>(Fn).Method();
    FInfo.AddMethod(std::move(m));
  }

  template <class F>
  void Field(std::string_view Name, F* T::*Member) {
    static_assert(std::is_base_of_v<TObject, F>);
    TFieldInfo f;
    f.Name = String(Name);
    f.FieldClass = F::StaticClass();
    f.Set = [Member](TObject* o, TObject* v) { static_cast<T*>(o)->*Member = static_cast<F*>(v); };
    f.Get = [Member](TObject* o) -> TObject* { return static_cast<T*>(o)->*Member; };
    FInfo.AddField(std::move(f));
  }

private:
  TClassInfo& FInfo;
};

template <class T>
void DefineClassThunk(TClassInfo& Info) {
  TClassDef<T> def(Info);
  T::DefinePublished(def);
}

class TComponent;
template <class T>
TClassInfo::TFactory ClassFactory() {
  if constexpr (std::is_base_of_v<TComponent, T> && !std::is_abstract_v<T> &&
                std::is_constructible_v<T, TComponent*>)
    return [](TComponent* AOwner) -> TComponent* { return new T(AOwner); };
  else
    return nullptr;
}

using TNotifyEvent = TMethodPtr<void(TObject* Sender)>;

// ---------------------------------------------------------------------------------------
// TPersistent and the filer interface for values that are no published property

class TReader;
class TWriter;
class TPersistent;

class TFiler {
public:
  using TReaderProc = std::function<void(TReader& Reader)>;
  using TWriterProc = std::function<void(TWriter& Writer)>;
  virtual ~TFiler() = default;
  // Declares a value stored under Name beside the published properties (Items.Strings ...).
  // HasData tells the writer whether there is anything to store.
  virtual void DefineProperty(std::string_view Name, TReaderProc ReadData, TWriterProc WriteData,
                              bool HasData) = 0;
  virtual TComponent* Root() const = 0;
};

class TPersistent : public TObject {
  DECLARE_CLASS(TPersistent, TObject)
public:
  TPersistent() = default;
  // Copies Source into this object; the base asks Source->AssignTo and raises EConvertError
  // "Cannot assign a <Source class> to a <this class>" when neither side knows the other.
  virtual void Assign(TPersistent* Source);
  virtual String GetNamePath();
  // Extra stored values (called by the form-resource reader and writer).
  virtual void DefineProperties(TFiler* Filer);

protected:
  virtual void AssignTo(TPersistent* Dest);
  virtual TPersistent* GetOwner() { return nullptr; }
  [[noreturn]] void AssignError(TPersistent* Source);
};
using TPersistentClass = TClassOf<TPersistent>;

// ---------------------------------------------------------------------------------------
// TComponent

DECLARE_ENUM(TComponentStateFlag, csLoading, csReading, csWriting, csDestroying, csDesigning, csUpdating,
             csFreeNotification)
using TComponentState = TSetOf<TComponentStateFlag>;
DECLARE_ENUM(TOperation, opInsert, opRemove)

class TComponent : public TPersistent {
  DECLARE_CLASS(TComponent, TPersistent)
public:
  // Inserts itself into AOwner's components (AOwner hears opInsert). The owner frees it.
  explicit TComponent(TComponent* AOwner);
  // Marks itself and all it owns csDestroying (if not done yet), tells the components that
  // asked for free notification (opRemove), frees its components last to first, each one
  // taken out of this owner first, and leaves its own owner.
  ~TComponent() override;
  void BeforeDestruction() override;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const;                  // EListError when out of range
  int ComponentIndex() const;                               // -1 without owner
  TComponent* FindComponent(std::string_view AName) const;  // case-insensitive; nullptr

  const String& Name() const { return FName; }
  // Raises EComponentError for an invalid identifier or a name its owner already holds.
  virtual void SetName(const String& NewName);
  Integer Tag() const { return FTag; }
  void SetTag(Integer Value) { FTag = Value; }
  TComponentState ComponentState() const { return FComponentState; }

  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);
  void DestroyComponents();
  void Destroying();
  // AComponent hears (Notification opRemove) when this component is freed, and this one
  // when AComponent is: a watcher calls Watched->FreeNotification(this). Within one owner
  // the owner's notification carries it.
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);
  void SetDesigning(bool Value, bool SetChildren = true);

  // Called by the framework: AComponent was inserted into or removed from the owner of
  // this component (the base passes it on to every owned component that can hear it: see
  // CanHearNotification), or it is being freed
  // and this component asked for free notification. opInsert comes from AComponent's
  // TComponent constructor and opRemove from its TComponent destructor, so at that moment
  // AComponent is only a TComponent: compare the pointer, call nothing of its class.
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  // Called once after the whole form resource has been read; the base clears csLoading.
  virtual void Loaded();

  // Parent/child structure of stored components (controls in their parents, menu items).
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  virtual void SetParentComponent(TComponent* Value);
  using TGetChildProc = std::function<void(TComponent* Child)>;
  // The components written inside this one's object block. The base: when this is the
  // root, every owned component without a parent, in component order.
  virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);

  String GetNamePath() override { return FName; }
  // Where a form designer shows a component that is no control: x in the low 16 bits, y in
  // the high ones; stored as the values Left and Top when not zero. No effect at run time.
  Integer DesignInfo() const { return FDesignInfo; }
  void SetDesignInfo(Integer Value) { FDesignInfo = Value; }
  void DefineProperties(TFiler* Filer) override;

protected:
  TPersistent* GetOwner() override { return FOwner; }
  virtual void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName);
  void SetReference(bool Enable);
  void IncludeState(TComponentStateFlag Flag) { FComponentState.Include(Flag); }
  void ExcludeState(TComponentStateFlag Flag) { FComponentState.Exclude(Flag); }

private:
  friend class TReaderImpl;
  friend class TWriterImpl;
  // Whether passing an owner's notification on to this component can have any effect: its
  // class (as it stands at this moment of construction or destruction) declares its own
  // Notification below TComponent, or it has free-notification links, or it owns
  // components. A class derived without DECLARE_CLASS answers its parent's class reference,
  // so an object whose typeid is not that of its class reference always hears.
  bool CanHearNotification() const;
  // Sets this component's entry in its owner's FMayHear again.
  void MayHearAgain();
  // Checked builds: aborts when a component in [From, To] could hear after all.
  void VerifyQuiet(int From, int To) const;
  friend void vcl_detail::ComponentClassChanges(TComponent* Instance);
  void Insert(TComponent* AComponent);
  void Remove(TComponent* AComponent);
  // Keep FNames in step with the names of the owned components.
  void NameAdded(TComponent* AComponent);
  void NameRemoved(TComponent* AComponent);

  TComponent* FOwner = nullptr;
  String FName;
  Integer FTag = 0;
  Integer FDesignInfo = 0;
  std::vector<TComponent*> FComponents;
  // Beside FComponents, entry for entry: 0 where that component was found unable to hear a
  // notification and nothing has changed that since (its class, links or components).
  std::vector<unsigned char> FMayHear;
  // The owned components by name (upper case), so that names are found without a walk
  // over all of them: the first holder in component order and how many hold the name
  // (one, unless a ValidateRename lets a name be taken twice).
  struct TNameEntry {
    TComponent* First = nullptr;
    int Count = 0;
  };
  std::unordered_map<String, TNameEntry> FNames;
  std::vector<TComponent*> FFreeNotifies;
  TComponentState FComponentState;
  // The typeid this component last had when its class was found not to declare
  // Notification: while it stays the same, the class reference need not be asked again.
  mutable const std::type_info* FQuietType = nullptr;
};
using TComponentClass = TClassOf<TComponent>;

// ---------------------------------------------------------------------------------------
// TList: a list of untyped pointers; index errors raise EListError.

class TList : public TObject {
  DECLARE_CLASS(TList, TObject)
public:
  TList() = default;
  ~TList() override = default;
  int Count() const { return static_cast<int>(FItems.size()); }
  void SetCount(int NewCount);  // new slots are nullptr
  int Capacity() const { return static_cast<int>(FItems.capacity()); }
  void SetCapacity(int NewCapacity);
  void* Items(int Index) const;
  void SetItems(int Index, void* Item);
  void* operator[](int Index) const { return Items(Index); }
  int Add(void* Item);
  void Insert(int Index, void* Item);
  void Delete(int Index);
  int Remove(void* Item);  // index it had, or -1
  void* Extract(void* Item);
  int IndexOf(const void* Item) const;
  void Clear();
  void Exchange(int Index1, int Index2);
  void Move(int CurIndex, int NewIndex);
  void Pack();  // removes nullptr entries
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }

private:
  void Check(int Index) const;
  std::vector<void*> FItems;
};

// ---------------------------------------------------------------------------------------
// TStrings: the abstract string list with an object per string. Descendants provide
// Get, GetCount, Insert, Delete and Clear (list boxes keep their items in the window).

class TStrings : public TPersistent {
  DECLARE_CLASS(TStrings, TPersistent)
public:
  TStrings() = default;
  virtual int Count() const = 0;
  virtual String Get(int Index) const = 0;
  virtual void Put(int Index, const String& S);         // keeps the object
  virtual TObject* GetObject(int Index) const;          // base: nullptr
  virtual void PutObject(int Index, TObject* AObject);  // base: nothing
  virtual void Insert(int Index, const String& S) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;

  String Strings(int Index) const { return Get(Index); }
  void SetStrings(int Index, const String& S) { Put(Index, S); }
  TObject* Objects(int Index) const { return GetObject(Index); }
  void SetObjects(int Index, TObject* AObject) { PutObject(Index, AObject); }
  virtual int Add(const String& S);
  virtual int AddObject(const String& S, TObject* AObject);
  void InsertObject(int Index, const String& S, TObject* AObject);
  void AddStrings(TStrings* Strings);
  // Position of the first string equal to S without regard to case, or -1.
  virtual int IndexOf(std::string_view S) const;
  int IndexOfObject(const TObject* AObject) const;
  virtual void Exchange(int Index1, int Index2);
  virtual void Move(int CurIndex, int NewIndex);
  bool Equals(const TStrings* Strings) const;
  // Lines joined with CR LF; SetText splits at CR LF, LF or CR.
  String Text() const;
  void SetText(std::string_view Value);
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return FUpdateCount; }

  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;  // "Strings" = ( ... )

protected:
  // Called when the first BeginUpdate starts (true) and the last EndUpdate ends (false).
  virtual void SetUpdateState(bool Updating);
  static int CompareStrings(std::string_view A, std::string_view B) { return CompareText(A, B); }

private:
  int FUpdateCount = 0;
};

class TStringList : public TStrings {
  DECLARE_CLASS(TStringList, TStrings)
public:
  TStringList() = default;
  ~TStringList() override = default;
  int Count() const override { return static_cast<int>(FList.size()); }
  String Get(int Index) const override;
  void Put(int Index, const String& S) override;
  TObject* GetObject(int Index) const override;
  void PutObject(int Index, TObject* AObject) override;
  void Insert(int Index, const String& S) override;
  void Delete(int Index) override;
  void Clear() override;
  void Exchange(int Index1, int Index2) override;

  // OnChanging before and OnChange after every change, unless an update is in progress
  // (then one OnChange when the last EndUpdate ends).
  TNotifyEvent OnChange() const { return FOnChange; }
  void SetOnChange(TNotifyEvent Value) { FOnChange = Value; }
  TNotifyEvent OnChanging() const { return FOnChanging; }
  void SetOnChanging(TNotifyEvent Value) { FOnChanging = Value; }

protected:
  void SetUpdateState(bool Updating) override;
  virtual void Changed();
  virtual void Changing();

private:
  struct TItem {
    String S;
    TObject* Object = nullptr;
  };
  void Check(int Index) const;
  std::vector<TItem> FList;
  TNotifyEvent FOnChange;
  TNotifyEvent FOnChanging;
};
