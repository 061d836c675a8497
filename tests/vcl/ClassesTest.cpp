// Object model: class references, checked cast, assignment, component ownership, names,
// notifications; lists.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "vcl/Classes.h"

namespace {

// Exercises the object model through small component classes whose destructors and notifications
// append lines to the shared Log. A test builds an ownership tree, performs one change and
// compares the lines with the exact expected order. Building a tree also logs insertions, so tests
// clear Log just before the step they measure. The later cases leave Log aside and check names,
// class references, casts, assignment and the two list classes by return values and raised
// exceptions.
std::vector<String> Log;

// Logs what the framework tells it, with the name it had when created.
class TLogComponent : public TComponent {
  DECLARE_CLASS(TLogComponent, TComponent)
public:
  // Set only by this constructor, so a component made through a class reference proves that the
  // derived constructor really ran.
  explicit TLogComponent(TComponent* AOwner) : TComponent(AOwner) { Constructed = true; }
  ~TLogComponent() override {
    // This body runs before the base destructor, so Owner() still tells whether the component is
    // in its owner's list: "owned" when deleted directly, "unowned" when the owner had removed it
    // first.
    Log.push_back(FTag + " destroyed" + (ComponentState().Contains(csDestroying) ? " (destroying)" : "") +
                  (Owner() ? " owned" : " unowned"));
  }
  void Notification(TComponent* AComponent, TOperation Operation) override {
    // Logged before the base call passes the notification on to the owned components, so an
    // owner's line precedes those of its children.
    Log.push_back(FTag + (Operation == opInsert ? " insert " : " remove ") + Label(AComponent));
    TComponent::Notification(AComponent, Operation);
  }
  // A component announced while it is still being constructed has no name yet and shows as "?".
  static String Label(TComponent* C) { return C->Name().empty() ? String("?") : C->Name(); }
  bool Constructed = false;
  // Kept apart from Name, so a later rename does not change how the component signs its log lines.
  // Empty until set from outside.
  String FTag;
};
DEFINE_CLASS(TLogComponent) {}

// With an owner, the result is freed by that owner; with nullptr, the caller must delete it. The
// insertion is announced inside the constructor, before SetName, so it is logged as "?".
TLogComponent* Make(TComponent* Owner, const char* Name) {
  auto* c = new TLogComponent(Owner);
  c->SetName(Name);
  c->FTag = Name;
  return c;
}

class TOwnerForm : public TLogComponent {
  DECLARE_CLASS(TOwnerForm, TLogComponent)
public:
  explicit TOwnerForm(TComponent* AOwner) : TLogComponent(AOwner) {}
  TLogComponent* Button1 = nullptr;
};
// Ties the name "Button1" to the member, so the framework can fill and clear the pointer as owned
// components take or lose that name.
DEFINE_CLASS(TOwnerForm) { Def.Field("Button1", &TOwnerForm::Button1); }

TEST(Components, OwnerFreesOwnedLastFirstAfterMarkingAllDestroying) {
  Log.clear();
  TLogComponent* owner = Make(nullptr, "Owner");
  Make(owner, "A");
  TLogComponent* b = Make(owner, "B");
  Make(b, "B1");
  Log.clear();
  // Frees the whole tree. B goes before A because it was added later, and B1 goes in between
  // because B frees its own child before the owner reaches A.
  delete owner;
  // Owned ones leave the owner before they are freed, so nobody sees a dangling entry;
  // without free notification they leave quietly.
  std::vector<String> expected = {"Owner destroyed (destroying) unowned", "B destroyed (destroying) unowned",
                                  "B1 destroyed (destroying) unowned", "A destroyed (destroying) unowned"};
  EXPECT_EQ(Log, expected);
}

TEST(Components, InsertAndRemoveNotifyTheOwnerAndEveryOwnedComponent) {
  Log.clear();
  std::unique_ptr<TLogComponent> owner(Make(nullptr, "Owner"));
  Make(owner.get(), "A");
  Make(owner.get(), "B");
  Log.clear();
  auto* c = new TLogComponent(owner.get());
  // The new component hears its own insertion only as a TComponent: its own class is not
  // built yet while the base constructor runs.
  std::vector<String> expected = {"Owner insert ?", "B insert ?", "A insert ?"};
  EXPECT_EQ(Log, expected);
  // Named and tagged only now, so the removal lines below read "C" where the insertion lines read
  // "?".
  c->SetName("C");
  c->FTag = "C";
  Log.clear();
  delete c;
  // Deleted directly, C is still owned when its destructor logs. The owner then hears of the
  // removal and passes it to B and A, last first. C logs no removal of its own, because its
  // derived part is already gone.
  expected = {"C destroyed (destroying) owned", "Owner remove C", "B remove C", "A remove C"};
  EXPECT_EQ(Log, expected);
  EXPECT_EQ(owner->ComponentCount(), 2);
}

TEST(Components, FreeNotificationAcrossOwnersIsMutualAndLeavesNoDanglingPointer) {
  Log.clear();
  std::unique_ptr<TLogComponent> left(Make(nullptr, "Left"));
  std::unique_ptr<TLogComponent> right(Make(nullptr, "Right"));
  TLogComponent* watched = Make(right.get(), "Watched");
  watched->FreeNotification(left.get());
  EXPECT_TRUE(watched->ComponentState().Contains(csFreeNotification));
  Log.clear();
  delete watched;
  EXPECT_EQ(Log.front(), "Watched destroyed (destroying) owned");
  // Searched for rather than compared at a fixed position, since Right, the owner, logs the same
  // removal.
  EXPECT_NE(std::find(Log.begin(), Log.end(), "Left remove Watched"), Log.end());

  // The watcher goes first: the watched one must not call it afterwards (ASan would see it).
  TLogComponent* watched2 = Make(right.get(), "Watched2");
  watched2->FreeNotification(left.get());
  left.reset();
  // Drops the lines Left wrote while dying, so that any line starting with "Left" after this point
  // would be a call into the freed watcher.
  Log.clear();
  delete watched2;
  EXPECT_EQ(std::count_if(Log.begin(), Log.end(), [](const String& s) { return s.rfind("Left", 0) == 0; }), 0);
}

TEST(Components, ComponentOthersWatchLeavesItsOwnerAudibly) {
  Log.clear();
  TLogComponent* owner = Make(nullptr, "Owner");
  TLogComponent* a = Make(owner, "A");
  TLogComponent* b = Make(owner, "B");
  b->FreeNotification(a);  // A watches B; same owner: no list entry, but B leaves audibly
  Log.clear();
  delete owner;
  // B is still intact when it leaves the list, so it hears its own removal, and so does A. The
  // owner's derived part has already been destroyed, so it logs nothing more. Nobody watches A, so
  // A leaves quietly.
  std::vector<String> expected = {"Owner destroyed (destroying) unowned", "B remove B", "A remove B",
                                  "B destroyed (destroying) unowned", "A destroyed (destroying) unowned"};
  EXPECT_EQ(Log, expected);
}

TEST(Components, NamesAreIdentifiersUniqueWithinTheOwnerWithoutRegardToCase) {
  std::unique_ptr<TComponent> owner(new TComponent(nullptr));
  auto* a = new TComponent(owner.get());
  a->SetName("Button1");
  auto* b = new TComponent(owner.get());
  try {
    b->SetName("BUTTON1");
    FAIL();
  } catch (const EComponentError& e) {
    EXPECT_EQ(e.Message(), "A component named BUTTON1 already exists");
  }
  EXPECT_THROW(b->SetName("1st"), EComponentError);
  // Both rejected names, the duplicate and the one starting with a digit, must leave the old empty
  // name in place.
  EXPECT_TRUE(b->Name().empty());
  b->SetName("Button2");
  EXPECT_EQ(owner->FindComponent("button2"), b);
  EXPECT_EQ(owner->FindComponent("Button3"), nullptr);
  EXPECT_EQ(b->ComponentIndex(), 1);
  EXPECT_THROW(owner->Components(2), EListError);
}

// An owner that lets a name be taken twice, as a ValidateRename of a descendant may.
class TLenientOwner : public TComponent {
  DECLARE_CLASS(TLenientOwner, TComponent)
public:
  explicit TLenientOwner(TComponent* AOwner) : TComponent(AOwner) {}

protected:
  // Accepting everything here is what allows the "take a name twice" step below to succeed.
  void ValidateRename(TComponent*, const String&, const String&) override {}
};
DEFINE_CLASS(TLenientOwner) {}

// Names are looked up by index, not by a walk: after every kind of change the owner finds
// exactly what a walk over its components in order would find.
TEST(Components, NamesStayFindableThroughRenamesMovesAndFrees) {
  std::unique_ptr<TComponent> owner(new TLenientOwner(nullptr)), other(new TComponent(nullptr));
  std::vector<TComponent*> c;
  for (int i = 0; i < 8; ++i) {
    c.push_back(new TComponent(owner.get()));
    c.back()->SetName("Item" + std::to_string(i));
  }
  // The reference answer: the first component in list order whose name matches without regard to
  // case.
  auto walk = [&](const String& name) -> TComponent* {
    if (name.empty()) return nullptr;  // a component without a name is never found
    for (int i = 0; i < owner->ComponentCount(); ++i)
      if (SameText(owner->Components(i)->Name(), name)) return owner->Components(i);
    return nullptr;
  };
  // The steps build on each other, so their order matters. For example, c[0] takes "Item6" while
  // c[6] holds it, and lookup must give c[0], the earlier one. Once c[0] is freed, lookup must
  // fall back to c[6].
  const struct {
    const char* What;
    std::function<void()> Change;
  } steps[] = {
      {"rename", [&] { c[1]->SetName("Renamed"); }},
      {"change only the case", [&] { c[2]->SetName("ITEM2"); }},
      {"clear a name", [&] { c[3]->SetName(""); }},
      {"move to another owner", [&] { other->InsertComponent(c[4]); }},
      {"free", [&] { delete c[5]; }},
      {"take a freed name", [&] { (new TComponent(owner.get()))->SetName("item5"); }},
      {"take a name twice", [&] { c[0]->SetName("Item6"); }},
      {"free the first holder of a twice-held name", [&] { delete c[0]; }},
      {"come back from the other owner", [&] { owner->InsertComponent(c[4]); }},
  };
  // Old names, new names, other spellings, the empty name and one never used. All 11 are looked up
  // after each of the 9 steps, so a stale entry shows up right after the change that left it.
  const char* names[] = {"Item0", "Item1", "Renamed", "item2", "Item3",  "Item4",
                         "Item5", "Item6", "Item7",   "",      "Nothing"};
  for (const auto& step : steps) {
    step.Change();
    for (const char* n : names)
      EXPECT_EQ(owner->FindComponent(n), walk(n)) << "after: " << step.What << ", name " << n;
  }
  EXPECT_EQ(other->FindComponent("Item4"), nullptr);
  EXPECT_EQ(owner->FindComponent("item6"), c[6]);
}

TEST(Components, PublishedFieldFollowsTheComponentOfItsName) {
  std::unique_ptr<TOwnerForm> form(new TOwnerForm(nullptr));
  TLogComponent* button = Make(form.get(), "Button1");
  EXPECT_EQ(form->Button1, button);
  button->SetName("Other");
  // Renaming away must clear the field even though the component lives on; otherwise the form
  // would still reach it under a name it no longer has.
  EXPECT_EQ(form->Button1, nullptr);
  button->SetName("Button1");
  EXPECT_EQ(form->Button1, button);
  delete button;
  EXPECT_EQ(form->Button1, nullptr);
}

TEST(Components, DestroyingIsVisibleInTheMostDerivedDestructor) {
  Log.clear();
  delete Make(nullptr, "Solo");
  // With no owner and no children there is nobody to notify, so the destructor's line is the only
  // one.
  ASSERT_EQ(Log.size(), 1u);
  EXPECT_EQ(Log[0], "Solo destroyed (destroying) unowned");
}

TEST(Components, DesigningSpreadsToOwnedAndNewlyInsertedComponents) {
  std::unique_ptr<TComponent> owner(new TComponent(nullptr));
  auto* a = new TComponent(owner.get());
  owner->SetDesigning(true);
  EXPECT_TRUE(a->ComponentState().Contains(csDesigning));
  // Inserted after the flag was set, so it must take the state from its owner at insertion.
  auto* b = new TComponent(owner.get());
  EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
  owner->SetDesigning(false);
  EXPECT_FALSE(b->ComponentState().Contains(csDesigning));
}

TEST(ClassReferences, NameParentInheritanceAndVirtualConstructor) {
  TClass c = TOwnerForm::StaticClass();
  EXPECT_EQ(c->ClassName(), "TOwnerForm");
  EXPECT_EQ(c->ClassParent(), TLogComponent::StaticClass());
  EXPECT_TRUE(c->InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(TComponent::StaticClass()->InheritsFrom(c));
  EXPECT_EQ(GetClass("townerform"), c);
  EXPECT_EQ(GetClass("TNoSuchClass"), nullptr);
  // GetClass answers an unknown name with nullptr, while FindClass raises.
  EXPECT_THROW(FindClass("TNoSuchClass"), EClassNotFound);

  std::unique_ptr<TComponent> owner(new TComponent(nullptr));
  TComponentClass cc = GetClass("TLogComponent");
  TComponent* made = cc.Create(owner.get());
  EXPECT_EQ(made->ClassType(), TLogComponent::StaticClass());
  EXPECT_TRUE(static_cast<TLogComponent*>(made)->Constructed);
  EXPECT_EQ(made->Owner(), owner.get());
  EXPECT_FALSE(TPersistent::StaticClass()->CanCreate());
  // TList does not descend from TComponent, so the conversion to a component class itself must
  // fail, before any Create.
  EXPECT_THROW(TComponentClass{TList::StaticClass()}, EInvalidCast);
}

TEST(ClassReferences, CheckedCast) {
  std::unique_ptr<TComponent> plain(new TComponent(nullptr));
  std::unique_ptr<TComponent> log(new TLogComponent(nullptr));
  EXPECT_EQ(As<TLogComponent>(log.get()), log.get());
  // A null pointer passes through the checked cast instead of raising.
  EXPECT_EQ(As<TLogComponent>(static_cast<TObject*>(nullptr)), nullptr);
  try {
    As<TLogComponent>(plain.get());
    FAIL();
  } catch (const EInvalidCast& e) {
    EXPECT_EQ(e.Message(), "Invalid class typecast");
  }
  EXPECT_TRUE(Is<TComponent>(log.get()));
  EXPECT_FALSE(Is<TLogComponent>(plain.get()));
}

class TShapeA : public TPersistent {
  DECLARE_CLASS(TShapeA, TPersistent)
public:
  Integer Value = 0;

protected:
  void AssignTo(TPersistent* Dest) override;
};
class TShapeB : public TPersistent {
  DECLARE_CLASS(TShapeB, TPersistent)
public:
  Integer Value = 0;
};
// Runs on the source: b.Assign(&a) ends up here with b as Dest. For any other destination the base
// version raises the conversion error.
void TShapeA::AssignTo(TPersistent* Dest) {
  if (Is<TShapeB>(Dest)) {
    static_cast<TShapeB*>(Dest)->Value = Value;
    return;
  }
  TPersistent::AssignTo(Dest);
}
DEFINE_CLASS(TShapeA) {}
DEFINE_CLASS(TShapeB) {}

TEST(Persistent, AssignGoesThroughAssignToOrRaisesTheBaseError) {
  TShapeA a;
  TShapeB b;
  a.Value = 9;
  b.Assign(&a);  // B knows nothing of A; A knows how to copy itself into a B
  EXPECT_EQ(b.Value, 9);
  try {
    // TShapeB does not override AssignTo, so this direction reaches the base error, which names
    // the source class first and then the destination.
    a.Assign(&b);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TShapeB to a TShapeA");
  }
  try {
    a.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TShapeA");
  }
}

TEST(List, OperationsAndIndexErrors) {
  TList list;
  int a = 1, b = 2, c = 3;
  EXPECT_EQ(list.Add(&a), 0);
  list.Add(&b);
  list.Insert(0, &c);
  EXPECT_EQ(list.Items(0), &c);
  EXPECT_EQ(list.IndexOf(&b), 2);
  // The list goes from c, a, b to a, b, c. Removing a leaves b, c; SetCount(4) adds two null
  // entries, and Pack drops them again.
  list.Move(0, 2);
  EXPECT_EQ(list.Last(), &c);
  EXPECT_EQ(list.Remove(&a), 0);
  list.SetCount(4);
  EXPECT_EQ(list.Items(3), nullptr);
  list.Pack();
  EXPECT_EQ(list.Count(), 2);
  try {
    list.Items(2);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message(), "List index out of bounds (2)");
  }
  EXPECT_THROW(list.Delete(-1), EListError);
  // With two entries left, position 3 lies beyond the end, so even an insertion is refused.
  EXPECT_THROW(list.Insert(3, nullptr), EListError);
}

TEST(StringList, ObjectsCaseInsensitiveIndexOfTextAndChangeEvents) {
  TStringList list;
  TComponent tag(nullptr);
  list.Add("animals.dbf");
  list.AddObject("Biolife.DB", &tag);
  EXPECT_EQ(list.IndexOf("ANIMALS.DBF"), 0);
  EXPECT_EQ(list.IndexOf("biolife.db"), 1);
  // The whole string must match; a leading part is not enough.
  EXPECT_EQ(list.IndexOf("animals"), -1);
  EXPECT_EQ(list.Objects(1), &tag);
  EXPECT_EQ(list.IndexOfObject(&tag), 1);
  list.SetStrings(1, "renamed");
  EXPECT_EQ(list.Objects(1), &tag);  // replacing a string keeps its object
  EXPECT_EQ(list.Text(), "animals.dbf\r\nrenamed\r\n");
  // CR LF, a lone LF and a lone CR each end a line, and the last line needs no terminator, which
  // gives four strings.
  list.SetText("one\r\ntwo\nthree\rfour");
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(3), "four");
  EXPECT_THROW(list.Strings(4), EListError);

  int changes = 0;
  list.SetOnChange(TNotifyEvent::FromFunction([&](TObject*) { ++changes; }));
  list.Add("five");
  EXPECT_EQ(changes, 1);
  // Changes inside the bracket are held back, so the add and the delete together raise one event
  // at EndUpdate, taking the count from 1 to 2.
  list.BeginUpdate();
  list.Add("six");
  list.Delete(0);
  EXPECT_EQ(changes, 1);
  list.EndUpdate();
  EXPECT_EQ(changes, 2);

  TStringList copy;
  copy.Assign(&list);
  EXPECT_TRUE(copy.Equals(&list));
  TShapeA shape;
  // TShapeA can copy itself only into a TShapeB, so a string list as destination ends in the
  // conversion error.
  EXPECT_THROW(copy.Assign(&shape), EConvertError);
}

}  // namespace
