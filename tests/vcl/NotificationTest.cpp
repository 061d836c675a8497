// Owner notifications: the owner passes by owned components that cannot hear, and every one
// that can still hears in the order of the walk from the end, also when handlers free or
// add components during it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "vcl/Classes.h"

namespace {

std::vector<String> Heard;
const char* NextLabel = "?";  // the label of the component being built (it has no name yet)

String LabelOf(const TComponent* C) { return C->Name().empty() ? String(NextLabel) : C->Name(); }

void LogHeard(const TComponent* Self, const TComponent* AComponent, TOperation Operation) {
  String line = LabelOf(Self);
  line.append(Operation == opInsert ? " insert " : " remove ");
  line.append(LabelOf(AComponent));
  Heard.push_back(line);
}

template <class T>
T* Make(TComponent* Owner, const char* Label) {
  const char* saved = NextLabel;
  NextLabel = Label;
  auto* c = new T(Owner);
  c->SetName(Label);
  NextLabel = saved;
  return c;
}

class TNtfPlain : public TComponent {
  DECLARE_CLASS(TNtfPlain, TComponent)
public:
  using TComponent::TComponent;
};
DEFINE_CLASS(TNtfPlain) {}

class TNtfHearer : public TComponent {
  DECLARE_CLASS(TNtfHearer, TComponent)
public:
  using TComponent::TComponent;
  std::function<void(TComponent*, TOperation)> OnHear;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    LogHeard(this, AComponent, Operation);
    if (OnHear) OnHear(AComponent, Operation);
    TComponent::Notification(AComponent, Operation);
  }
};
DEFINE_CLASS(TNtfHearer) {}

// Hears through the class it derives from.
class TNtfHearerChild : public TNtfHearer {
  DECLARE_CLASS(TNtfHearerChild, TNtfHearer)
public:
  using TNtfHearer::TNtfHearer;
};
DEFINE_CLASS(TNtfHearerChild) {}

// Redeclares it protected, as controls do.
class TNtfProtectedHearer : public TNtfPlain {
  DECLARE_CLASS(TNtfProtectedHearer, TNtfPlain)
public:
  using TNtfPlain::TNtfPlain;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    LogHeard(this, AComponent, Operation);
    TNtfPlain::Notification(AComponent, Operation);
  }
};
DEFINE_CLASS(TNtfProtectedHearer) {}

// Without class references of their own: they answer their parent's.
class TNtfUndeclaredHearer : public TComponent {
public:
  using TComponent::TComponent;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    LogHeard(this, AComponent, Operation);
    TComponent::Notification(AComponent, Operation);
  }
};
class TNtfUndeclaredOnPlain : public TNtfPlain {
public:
  using TNtfPlain::TNtfPlain;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    LogHeard(this, AComponent, Operation);
    TNtfPlain::Notification(AComponent, Operation);
  }
};

// Its part of the constructor adds a sibling, so the owner notifies while it is being built.
class TNtfSiblingMaker : public TNtfPlain {
  DECLARE_CLASS(TNtfSiblingMaker, TNtfPlain)
public:
  explicit TNtfSiblingMaker(TComponent* AOwner) : TNtfPlain(AOwner) {
    if (AOwner) Make<TNtfPlain>(AOwner, "sibling");
  }
};
DEFINE_CLASS(TNtfSiblingMaker) {}

class TNtfSiblingMakerHearer : public TNtfSiblingMaker {
  DECLARE_CLASS(TNtfSiblingMakerHearer, TNtfSiblingMaker)
public:
  using TNtfSiblingMaker::TNtfSiblingMaker;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    LogHeard(this, AComponent, Operation);
    TNtfSiblingMaker::Notification(AComponent, Operation);
  }
};
DEFINE_CLASS(TNtfSiblingMakerHearer) {}

TEST(Notifications, ClassReferencesKnowWhetherTheClassDeclaresNotification) {
  struct {
    TClass Class;
    bool Hears;
  } const cases[] = {
      {TObject::StaticClass(), false},        {TComponent::StaticClass(), false},
      {TNtfPlain::StaticClass(), false},      {TNtfHearer::StaticClass(), true},
      {TNtfHearerChild::StaticClass(), true}, {TNtfProtectedHearer::StaticClass(), true},
      {TStringList::StaticClass(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.Hears, c.Class->HearsNotification()) << c.Class->ClassName();
}

struct TScene {
  std::unique_ptr<TComponent> Owner{new TNtfPlain(nullptr)};
  std::unique_ptr<TComponent> Other{new TNtfPlain(nullptr)};
};

struct TCase {
  const char* Name;
  // Builds the components, clears Heard, then acts.
  std::function<void(TScene&)> Run;
  std::vector<String> Expected;
};

TEST(Notifications, EveryComponentThatCanHearHearsInWalkOrder) {
  const TCase cases[] = {
      {"overriding classes among plain components",
       [](TScene& s) {
         TComponent* o = s.Owner.get();
         Make<TNtfHearer>(o, "H1");
         Make<TNtfPlain>(o, "p1");
         Make<TNtfHearer>(o, "H2");
         Make<TNtfPlain>(o, "p2");
         Heard.clear();
         delete Make<TNtfPlain>(o, "X");
         delete Make<TNtfPlain>(o, "Y");
       },
       {"H2 insert X", "H1 insert X", "H2 remove X", "H1 remove X", "H2 insert Y", "H1 insert Y", "H2 remove Y",
        "H1 remove Y"}},
      {"a class derived from an overriding one, and a protected override",
       [](TScene& s) {
         TComponent* o = s.Owner.get();
         Make<TNtfHearerChild>(o, "D");
         Make<TNtfPlain>(o, "p");
         Make<TNtfProtectedHearer>(o, "R");
         Heard.clear();
         Make<TNtfPlain>(o, "X");
       },
       {"R insert X", "D insert X"}},
      {"classes derived without a class reference of their own",
       [](TScene& s) {
         TComponent* o = s.Owner.get();
         Make<TNtfUndeclaredHearer>(o, "U");
         Make<TNtfPlain>(o, "p");
         Make<TNtfUndeclaredOnPlain>(o, "V");
         Heard.clear();
         Make<TNtfPlain>(o, "X");
         Make<TNtfPlain>(o, "Y");
       },
       {"V insert X", "U insert X", "V insert Y", "U insert Y"}},
      {"an overriding class whose base has the owner notify while it is built",
       [](TScene& s) {
         TComponent* o = s.Owner.get();
         Make<TNtfSiblingMakerHearer>(o, "M");
         Heard.clear();
         Make<TNtfPlain>(o, "X");
       },
       {"M insert X"}},
      {"a nested owner, also one that gets its first component after being passed by",
       [](TScene& s) {
         TComponent* o = s.Owner.get();
         TComponent* n = Make<TNtfPlain>(o, "N");
         Make<TNtfPlain>(o, "q");
         Make<TNtfPlain>(o, "Y");  // N owns nothing yet: passed by
         TComponent* inner = Make<TNtfHearer>(n, "inner");
         Heard.clear();
         Make<TNtfPlain>(o, "X");
         delete inner;
         Make<TNtfPlain>(o, "Z");
       },
       {"inner insert X"}},
      {"a plain component linked to one of another owner",
       [](TScene& s) {
         TComponent* o = s.Owner.get();
         TComponent* p = Make<TNtfPlain>(o, "P");
         Make<TNtfPlain>(o, "Y");  // P has no links yet: passed by
         TComponent* w = Make<TNtfHearer>(s.Other.get(), "W");
         p->FreeNotification(w);
         Heard.clear();
         o->InsertComponent(w);
         // Leaving P's owner, W is forgotten by P: freeing P tells W nothing.
         o->RemoveComponent(w);
         delete p;
         delete w;
       },
       {"W remove W", "W insert W", "W remove W"}},
      {"components freed and added by a handler during the walk",
       [](TScene& s) {
         TComponent* o = s.Owner.get();
         Make<TNtfHearer>(o, "A");
         Make<TNtfPlain>(o, "p1");
         auto* k = Make<TNtfHearer>(o, "K");
         Make<TNtfHearer>(o, "B");
         k->OnHear = [o](TComponent* AComponent, TOperation Operation) {
           TComponent* p1 = o->FindComponent("p1");
           if (Operation != opInsert || LabelOf(AComponent) != "T" || !p1) return;
           delete p1;
           Make<TNtfPlain>(o, "n");
           Make<TNtfHearer>(o, "h");
         };
         Heard.clear();
         Make<TNtfPlain>(o, "T");
       },
       // The walk goes on from K's old place, so K hears T a second time, as it always has.
       {"B insert T", "K insert T", "B remove p1", "K remove p1", "A remove p1", "B insert n", "K insert n",
        "A insert n", "B insert h", "K insert h", "A insert h", "K insert T", "A insert T"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    {
      TScene scene;
      c.Run(scene);
      EXPECT_EQ(c.Expected, Heard);
    }
    Heard.clear();
  }
}

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
// The one case the class references cannot see: a class without its own, whose ancestor's
// constructor had the owner notify. Checked builds stop there instead of staying silent.
class TNtfUndeclaredOnMaker : public TNtfSiblingMaker {
public:
  using TNtfSiblingMaker::TNtfSiblingMaker;
  void Notification(TComponent* AComponent, TOperation Operation) override {
    LogHeard(this, AComponent, Operation);
    TNtfSiblingMaker::Notification(AComponent, Operation);
  }
};

TEST(NotificationsDeathTest, CheckedBuildsStopWhenAComponentThatCanHearWasPassedBy) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        TNtfPlain owner(nullptr);
        Make<TNtfUndeclaredOnMaker>(&owner, "M");
        Make<TNtfPlain>(&owner, "X");
      },
      "M .*was passed by but can hear");
}
#endif

}  // namespace
