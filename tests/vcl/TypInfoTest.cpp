// Type information: property order, republished properties, defaults and stored predicates,
// published methods, method pointers.
#include <gtest/gtest.h>

#include "vcl/Classes.h"

namespace {

// Exercises run-time type information through two small component classes, the second derived from
// the first. Their DEFINE_CLASS blocks register properties and methods; the tests look these up
// through a class or an instance, read and write values through what they find, and compare the
// lists with registration order. The last test binds method pointers to the registered handlers
// and checks their equality, names and signatures.
DECLARE_ENUM(TInfoMode, imOff, imOn, imAuto)

class TInfoBase : public TComponent {
  DECLARE_CLASS(TInfoBase, TComponent)
public:
  explicit TInfoBase(TComponent* AOwner) : TComponent(AOwner) {}
  Integer FLeft = 0;
  Integer FColor = 0;
  TInfoMode FMode = imOff;
  bool Flag = false;
  // Flag alone decides the answer, so a test can switch storing on and off without touching FMode.
  bool IsModeStored() const { return Flag; }
  void Handler(TObject*) {}
};
DEFINE_CLASS(TInfoBase) {
  Def.Property("Left", &TInfoBase::FLeft, &TInfoBase::FLeft);
  Def.Property("Color", &TInfoBase::FColor, &TInfoBase::FColor).Default(5);
  Def.Property("Mode", &TInfoBase::FMode, &TInfoBase::FMode).Default(imAuto).Stored(&TInfoBase::IsModeStored);
  Def.Method("Handler", &TInfoBase::Handler);
}

class TInfoDerived : public TInfoBase {
  DECLARE_CLASS(TInfoDerived, TInfoBase)
public:
  explicit TInfoDerived(TComponent* AOwner) : TInfoBase(AOwner) {}
  Integer FTop = 0;
  void OtherHandler(TObject*) {}
};
DEFINE_CLASS(TInfoDerived) {
  Def.Property("Top", &TInfoDerived::FTop, &TInfoDerived::FTop);
  // Uses the inherited field again, so only the default differs; lookups through TInfoBase still
  // give 5.
  Def.Property("Color", &TInfoDerived::FColor, &TInfoDerived::FColor).Default(7);  // new default
  Def.Method("OtherHandler", &TInfoDerived::OtherHandler);
}

TEST(TypeInfo, PropertiesInDeclarationOrderAncestorsFirstRepublishedInPlace) {
  std::vector<String> names;
  for (const TPropInfo* p : GetPropList(TInfoDerived::StaticClass())) names.push_back(p->Name);
  // Name and Tag come from the ancestors. Color keeps its place before Mode although the derived
  // class registers it again after Top.
  std::vector<String> expected = {"Name", "Tag", "Left", "Color", "Mode", "Top"};
  EXPECT_EQ(names, expected);
  const TPropInfo* color = GetPropInfo(TInfoDerived::StaticClass(), "COLOR");
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(color->Declarer, TInfoDerived::StaticClass());
  EXPECT_EQ(color->Default, 7);
  EXPECT_EQ(GetPropInfo(TInfoBase::StaticClass(), "Color")->Default, 5);
  EXPECT_EQ(GetPropInfo(TInfoBase::StaticClass(), "Top"), nullptr);
}

TEST(TypeInfo, KindsDefaultsAndStoredPredicates) {
  TInfoBase obj(nullptr);
  const TPropInfo* mode = GetPropInfo(&obj, "Mode");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->PropType->Kind, tkEnumeration);
  EXPECT_EQ(mode->PropType->Name, "TInfoMode");
  // Enumeration values count from 0 in declaration order: imOff 0, imOn 1, imAuto 2.
  EXPECT_EQ(GetEnumName(mode->PropType, 2), "imAuto");
  EXPECT_EQ(GetEnumValue(mode->PropType, "IMON"), 1);
  EXPECT_EQ(GetEnumValue(mode->PropType, "imNone"), -1);
  EXPECT_TRUE(mode->HasDefault);
  EXPECT_EQ(mode->Default, imAuto);
  // FMode is still imOff, which is not the default imAuto, yet the predicate's false keeps the
  // property unstored.
  EXPECT_FALSE(IsStoredProp(&obj, mode));
  obj.Flag = true;
  EXPECT_TRUE(IsStoredProp(&obj, mode));
  const TPropInfo* left = GetPropInfo(&obj, "Left");
  EXPECT_FALSE(left->HasDefault);  // no declared default: always stored
  EXPECT_EQ(GetPropInfo(&obj, "Name")->StoredConst, false);
  EXPECT_EQ(GetPropInfo(&obj, "Name")->PropType->Kind, tkString);

  SetOrdProp(&obj, "Mode", imOn);
  EXPECT_EQ(obj.FMode, imOn);
  SetOrdProp(&obj, left, -3);
  EXPECT_EQ(GetOrdProp(&obj, "left"), -3);
  SetStrProp(&obj, "Name", "Renamed");
  EXPECT_EQ(obj.Name(), "Renamed");
  EXPECT_THROW(GetOrdProp(&obj, "Missing"), EInvalidOperation);
}

TEST(TypeInfo, PublishedMethodsByNameAndMethodPointers) {
  // The lookup ignores case and reaches methods registered by an ancestor; the next line shows
  // that it does not reach down to a descendant.
  EXPECT_NE(FindPublishedMethod(TInfoDerived::StaticClass(), "handler"), nullptr);
  EXPECT_EQ(FindPublishedMethod(TInfoBase::StaticClass(), "OtherHandler"), nullptr);
  std::vector<String> names;
  for (const TMethodInfo* m : GetMethodList(TInfoDerived::StaticClass())) names.push_back(m->Name);
  EXPECT_EQ(names, (std::vector<String>{"Handler", "OtherHandler"}));

  TInfoDerived obj(nullptr);
  TNotifyEvent e(&obj, &TInfoBase::Handler);
  EXPECT_EQ(MethodName(TInfoDerived::StaticClass(), e.Method()), "Handler");
  EXPECT_EQ(e.Data(), &obj);
  EXPECT_TRUE(e == TNotifyEvent(&obj, &TInfoBase::Handler));
  EXPECT_FALSE(e == TNotifyEvent(&obj, &TInfoDerived::OtherHandler));
  // An event made from a plain function matches no published method, so its name comes back empty.
  EXPECT_EQ(MethodName(TInfoDerived::StaticClass(), TNotifyEvent::FromFunction([](TObject*) {}).Method()), "");

  using TOther = TMethodPtr<void(TObject*, Integer)>;
  // The method in e takes only a TObject*, so converting it to a type with an extra Integer
  // parameter must throw.
  EXPECT_THROW(TOther::FromMethod(e.Method()), EInvalidCast);
  TNotifyEvent empty;
  EXPECT_FALSE(empty);
  EXPECT_THROW(empty(nullptr), EInvalidOperation);
}

}  // namespace
