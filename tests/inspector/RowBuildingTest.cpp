// Row building on a real table: which notices rebuild, which rows are shown, their kinds
// and heights, the separator, and what survives closing, unbinding and many record moves.
#include <functional>

#include "InspectorFixture.h"
#include "bde/DBTables.h"
#include "vcl/Edit.h"

namespace {

// A table with a field of every kind the rebuild tells apart, plus hidden-name fields.
TTableSpec KindsTable() {
  return {"kinds",
          {{"NAME", 'C', 20},
           {"_ONE", 'C', 10},
           {"__HID", 'C', 10},
           {"ACTIVE", 'L'},
           {"NOTES", 'M'},
           {"PHOTO", 'G'},
           {"DATA", 'B'},
           {"AGE", 'N', 5, 0}},
          {{std::string("Anna"), std::string("a"), std::string("h"), true, std::string("memo one"), dbf::Value{},
            dbf::Value{}, int64_t{31}},
           {std::string("Bert"), std::string("b"), std::string("i"), false, std::string("memo two"), dbf::Value{},
            dbf::Value{}, int64_t{42}},
           {std::string("Carl"), std::string("c"), std::string("j"), dbf::Value{}, dbf::Value{}, dbf::Value{},
            dbf::Value{}, int64_t{53}},
           {std::string("Dora"), std::string("d"), std::string("k"), true, std::string("x"), dbf::Value{},
            dbf::Value{}, int64_t{64}}}};
}

class RowBuilding : public ::testing::Test {
protected:
  void SetUp() override {
    WriteTable(Dir.Path(), KindsTable());
    F = std::make_unique<TInspectorForm>(Dir.Path(), "kinds.dbf");
  }
  void TearDown() override { F.reset(); }

  TXelRowscope* Insp() const { return F->Inspector; }
  int Rows() const { return Insp()->Items()->Count(); }
  // Counts the rebuild's questions, one per shown field; none lets the data type decide.
  void CountQuestions() {
    Insp()->SetOnGetShowClass(
        TOnGetShowClass::FromFunction([this](TObject*, TField* Field, Integer&) -> TBaseInspectorControlClass {
          ++Questions;
          Asked.push_back(Field->FieldName());
          return nullptr;
        }));
  }
  // The names of the fields of the shown rows, in row order.
  std::vector<std::string> RowNames() const {
    std::vector<std::string> Out;
    for (int i = 0; i < Rows(); ++i) Out.push_back(static_cast<TField*>(Insp()->Items()->Objects(i))->FieldName());
    return Out;
  }
  // Items, descriptors and presenters are parallel and belong to the same fields.
  void ExpectParallel() const {
    ASSERT_EQ(Access::ViewerList(Insp())->Count(), Rows());
    for (int i = 0; i < Rows(); ++i) {
      TBaseInspectorControl* P = Access::Presenter(Insp(), i);
      ASSERT_NE(P, nullptr);
      EXPECT_EQ(Access::Field(P), Insp()->Items()->Objects(i));
      EXPECT_EQ(Insp()->Items()->Strings(i), "");
    }
    EXPECT_EQ(Access::PresenterCount(Insp()), Rows());
  }

  TTempDir Dir;
  std::unique_ptr<TInspectorForm> F;
  int Questions = 0;
  std::vector<std::string> Asked;
};

const std::vector<std::string> ShownByDefault = {"NAME", "_ONE", "ACTIVE", "NOTES", "PHOTO", "DATA", "AGE"};

TEST_F(RowBuilding, OpeningBuildsOneRowPerShownFieldInFieldOrder) {
  EXPECT_EQ(Rows(), 0);
  F->Table->Open();
  EXPECT_EQ(RowNames(), ShownByDefault);
  ExpectParallel();
  EXPECT_EQ(Insp()->ItemIndex(), -1);
  EXPECT_EQ(Access::EditorList(Insp())->Count(), 0);
  EXPECT_EQ(Access::ActiveEditor(Insp()), nullptr);
}

// Which notices of the dataset rebuild the rows and which do not.
TEST_F(RowBuilding, NoticesThatRebuildAndNoticesThatDoNot) {
  struct Case {
    const char* What;
    std::function<void(TInspectorForm&)> Act;
    int Rebuilds;  // how many full rebuilds the action makes
  };
  auto Field = [](TInspectorForm& f, const char* Name) { return f.Table->FieldByName(Name); };
  const Case Cases[] = {
      {"next record", [](TInspectorForm& f) { f.Table->Next(); }, 1},
      {"prior record",
       [](TInspectorForm& f) {
         f.Table->Next();
         f.Table->Prior();
       },
       2},
      {"last record", [](TInspectorForm& f) { f.Table->Last(); }, 1},
      {"move by two", [](TInspectorForm& f) { f.Table->MoveBy(2); }, 1},
      {"general change", [](TInspectorForm& f) { f.Table->DataEvent(deDataSetChange, 0); }, 1},
      {"layout change", [](TInspectorForm& f) { f.Table->DataEvent(deLayoutChange, 0); }, 1},
      {"refresh", [](TInspectorForm& f) { f.Table->Refresh(); }, 1},
      {"a field made invisible", [&](TInspectorForm& f) { Field(f, "AGE")->SetVisible(false); }, 1},
      {"record change", [](TInspectorForm& f) { f.Table->DataEvent(deRecordChange, 0); }, 0},
      {"field value typed",
       [&](TInspectorForm& f) {
         f.Table->Edit();
         Questions = 0;  // entering edit state is no rebuild either; counted below
         Field(f, "NAME")->SetAsString("Zora");
       },
       0},
      {"editing state", [](TInspectorForm& f) { f.Table->Edit(); }, 0},
      {"read-only inspector", [](TInspectorForm& f) { f.Inspector->SetReadOnly(true); }, 0},
      {"auto separator off", [](TInspectorForm& f) { f.Inspector->SetAutoCalcSep(false); }, 0},
      {"hidden fields asked with the same value",
       [](TInspectorForm& f) { f.Inspector->setshowhiddenfields(false); }, 0},
      {"hidden fields asked for", [](TInspectorForm& f) { f.Inspector->setshowhiddenfields(true); }, 1},
  };
  for (const Case& c : Cases) {
    SCOPED_TRACE(c.What);
    F.reset();
    TearDown();
    F = std::make_unique<TInspectorForm>(Dir.Path(), "kinds.dbf");
    CountQuestions();
    F->Table->Open();
    ASSERT_GT(Questions, 0);
    Questions = 0;
    c.Act(*F);
    EXPECT_EQ(Questions, c.Rebuilds * Rows());
    ExpectParallel();
  }
}

// The active state: closing empties the list (and only the list), opening rebuilds.
TEST_F(RowBuilding, ClosingEmptiesTheListAndLeavesTheRest) {
  CountQuestions();
  F->Table->Open();
  const int Shown = Rows();
  const Integer Sep = Access::SepPos(Insp());
  Access::SetSepPos(Insp(), Sep + 7);                      // as a drag would leave it
  auto* Editor = new TEdit(Access::Presenter(Insp(), 0));  // as an activation would leave it
  Editor->SetParent(Insp());
  Access::EditorList(Insp())->Add(Editor);
  Access::ActiveEditor(Insp()) = Editor;
  Questions = 0;
  F->Table->Close();
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Questions, 0);
  EXPECT_EQ(Access::SepPos(Insp()), Sep + 7);
  EXPECT_EQ(Access::ViewerList(Insp())->Count(), Shown);
  EXPECT_EQ(Access::PresenterCount(Insp()), Shown);
  EXPECT_EQ(Access::EditorList(Insp())->Count(), 1);
  EXPECT_EQ(Access::ActiveEditor(Insp()), Editor);
  EXPECT_TRUE(Editor->Visible());
  F->Table->Open();
  EXPECT_EQ(Questions, Shown);
  EXPECT_EQ(Access::SepPos(Insp()), Sep);
  EXPECT_EQ(Access::EditorList(Insp())->Count(), 0);
  EXPECT_EQ(Access::ActiveEditor(Insp()), nullptr);
  ExpectParallel();
}

TEST_F(RowBuilding, UnbindingAndDisablingTheDataSourceEmptyTheList) {
  F->Table->Open();
  F->Source->SetEnabled(false);
  EXPECT_EQ(Rows(), 0);
  F->Source->SetEnabled(true);
  EXPECT_EQ(RowNames(), ShownByDefault);
  Insp()->SetDataSource(nullptr);
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Insp()->DataSource(), nullptr);
  Insp()->SetDataSource(F->Source);
  EXPECT_EQ(RowNames(), ShownByDefault);
  // The same data source again changes nothing.
  CountQuestions();
  Insp()->SetDataSource(F->Source);
  EXPECT_EQ(Questions, 0);
}

TEST_F(RowBuilding, DestroyingTheDataSourceUnbindsAndEmpties) {
  F->Table->Open();
  ASSERT_GT(Rows(), 0);
  delete F->Source;
  F->Source = nullptr;
  EXPECT_EQ(Insp()->DataSource(), nullptr);
  EXPECT_EQ(Rows(), 0);
  F->Table->Next();  // the table no longer reaches the inspector
  EXPECT_EQ(Rows(), 0);
}

// The inspector goes while its dataset is open; the dataset moves and closes afterwards.
TEST_F(RowBuilding, DestroyingTheInspectorWhileOpenRebuildsNothing) {
  CountQuestions();
  F->Table->Open();
  Questions = 0;
  delete F->Inspector;
  F->Inspector = nullptr;
  EXPECT_EQ(Questions, 0);
  F->Table->Next();
  F->Table->Close();
  EXPECT_EQ(Questions, 0);
}

// From the moment the inspector is marked as being destroyed its link forwards nothing.
TEST_F(RowBuilding, LinkForwardsNothingOnceDestroyingBegins) {
  CountQuestions();
  F->Table->Open();
  const int Shown = Rows();
  Questions = 0;
  Insp()->Destroying();
  F->Table->Next();
  F->Table->DataEvent(deLayoutChange, 0);
  EXPECT_EQ(Questions, 0);
  F->Table->Close();
  EXPECT_EQ(Rows(), Shown);
}

TEST_F(RowBuilding, HiddenAndInvisibleFields) {
  CountQuestions();
  F->Table->Open();
  EXPECT_EQ(RowNames(), ShownByDefault);  // "_ONE" shown, "__HID" hidden
  Insp()->setshowhiddenfields(true);
  EXPECT_EQ(RowNames(),
            (std::vector<std::string>{"NAME", "_ONE", "__HID", "ACTIVE", "NOTES", "PHOTO", "DATA", "AGE"}));
  // Invisible stays out even with hidden fields shown, and is not asked about.
  F->Table->FieldByName("NAME")->SetVisible(false);
  Asked.clear();
  F->Table->Next();
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"_ONE", "__HID", "ACTIVE", "NOTES", "PHOTO", "DATA", "AGE"}));
  EXPECT_EQ(Asked, RowNames());
  // The test is on the name, not on the label.
  F->Table->FieldByName("AGE")->SetDisplayLabel("__Age");
  Insp()->setshowhiddenfields(false);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"_ONE", "ACTIVE", "NOTES", "PHOTO", "DATA", "AGE"}));
}

// Only a name that begins with two underscores hides: "__" itself does, "_" never.
TEST_F(RowBuilding, UnderscoreNames) {
  WriteTable(Dir.Path(), {"under", {{"_", 'C', 4}, {"__", 'C', 4}, {"___X", 'C', 4}, {"A__", 'C', 4}}, {}});
  TInspectorForm G(Dir.Path(), "under.dbf");
  G.Table->Open();
  std::vector<std::string> Names;
  for (int i = 0; i < G.Inspector->Items()->Count(); ++i)
    Names.push_back(static_cast<TField*>(G.Inspector->Items()->Objects(i))->FieldName());
  EXPECT_EQ(Names, (std::vector<std::string>{"_", "A__"}));
}

TEST_F(RowBuilding, HiddenFieldsWithoutActiveDatasetLeaveTheListEmpty) {
  Insp()->setshowhiddenfields(true);
  EXPECT_TRUE(Insp()->Showhiddenfields());
  EXPECT_EQ(Rows(), 0);
}

struct KindCase {
  const char* Field;
  TClass Kind;
  Integer Height;
};

// Each row's presenter class and height, as the descriptor holds it and as the list box
// measured it.
void ExpectKinds(TXelRowscope* Insp, const std::vector<KindCase>& Cases) {
  for (const KindCase& c : Cases) {
    SCOPED_TRACE(c.Field);
    int Row = -1;
    for (int i = 0; i < Insp->Items()->Count(); ++i)
      if (static_cast<TField*>(Insp->Items()->Objects(i))->FieldName() == c.Field) Row = i;
    ASSERT_GE(Row, 0);
    EXPECT_EQ(Access::Presenter(Insp, Row)->ClassType(), c.Kind);
    EXPECT_EQ(Access::Viewer(Insp, Row)->FRowHeight, c.Height);
    EXPECT_EQ(Insp->ItemRect(Row).Height(), c.Height);
  }
}

TEST_F(RowBuilding, KindsAndHeightsByDataType) {
  F->Table->Open();
  ExpectKinds(Insp(), {{"NAME", TBaseInspectorControl::StaticClass(), 22},
                       {"ACTIVE", TBoolInspectorControl::StaticClass(), 22},
                       {"NOTES", TMemoInspectorControl::StaticClass(), 60},
                       {"PHOTO", TPictureInspectorControl::StaticClass(), 60},
                       {"DATA", TBaseInspectorControl::StaticClass(), 22},
                       {"AGE", TBaseInspectorControl::StaticClass(), 22}});
}

// Only the exact memo and graphic types choose their kinds: every other blob type is plain.
TEST_F(RowBuilding, OtherBlobTypesArePlain) {
  F->Table->Open();
  auto* Data = As<TBlobField>(F->Table->FieldByName("DATA"));
  auto* Notes = As<TBlobField>(F->Table->FieldByName("NOTES"));
  for (TFieldType T : {ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftBlob}) {
    SCOPED_TRACE(static_cast<int>(T));
    Data->SetBlobType(T);
    Notes->SetBlobType(T);
    F->Table->Refresh();
    ExpectKinds(Insp(), {{"DATA", TBaseInspectorControl::StaticClass(), 22},
                         {"NOTES", TBaseInspectorControl::StaticClass(), 22}});
  }
  Notes->SetBlobType(ftMemo);
  Data->SetBlobType(ftGraphic);
  F->Table->Refresh();
  ExpectKinds(Insp(), {{"NOTES", TMemoInspectorControl::StaticClass(), 60},
                       {"DATA", TPictureInspectorControl::StaticClass(), 60}});
}

// A handler that returns none but sets a height: memo and graphic rows keep 60.
TEST_F(RowBuilding, HandlerReturningNoneSetsTheHeightOfPlainRows) {
  Insp()->SetOnGetShowClass(
      TOnGetShowClass::FromFunction([](TObject*, TField*, Integer& H) -> TBaseInspectorControlClass {
        H = 100;
        return nullptr;
      }));
  F->Table->Open();
  ExpectKinds(Insp(), {{"NAME", TBaseInspectorControl::StaticClass(), 100},
                       {"ACTIVE", TBoolInspectorControl::StaticClass(), 100},
                       {"NOTES", TMemoInspectorControl::StaticClass(), 60},
                       {"PHOTO", TPictureInspectorControl::StaticClass(), 60}});
}

// A row kind of the application's own, made through the virtual constructor.
class TStarKind : public TBaseInspectorControl {
  DECLARE_CLASS(TStarKind, TBaseInspectorControl)
public:
  using TBaseInspectorControl::TBaseInspectorControl;
};
DEFINE_CLASS(TStarKind) {}

TEST_F(RowBuilding, HandlerChoosesTheKindAndItsHeight) {
  Integer Entered = 0;
  Insp()->SetItemHeight(18);
  Insp()->SetOnGetShowClass(
      TOnGetShowClass::FromFunction([&](TObject* Sender, TField* Field, Integer& H) -> TBaseInspectorControlClass {
        EXPECT_EQ(Sender, Insp());
        Entered = H;
        if (Field->FieldName() == "DATA") {
          H = 80;
          return TPictureInspectorControl::StaticClass();
        }
        if (Field->FieldName() == "NOTES") {
          H = 30;
          return TStarKind::StaticClass();
        }
        return nullptr;
      }));
  F->Table->Open();
  EXPECT_EQ(Entered, 18);
  ExpectKinds(Insp(), {{"DATA", TPictureInspectorControl::StaticClass(), 80},
                       {"NOTES", TStarKind::StaticClass(), 30},
                       {"NAME", TBaseInspectorControl::StaticClass(), 18}});
  ExpectParallel();
}

// A handler that fails ends the rebuild; the rows made so far stay whole and parallel.
TEST_F(RowBuilding, FailingHandlerLeavesTheRowsBuiltSoFar) {
  F->Table->Open();
  Insp()->SetOnGetShowClass(
      TOnGetShowClass::FromFunction([](TObject*, TField* Field, Integer&) -> TBaseInspectorControlClass {
        if (Field->FieldName() == "ACTIVE") throw Exception("no kind for ACTIVE");
        return nullptr;
      }));
  EXPECT_THROW(F->Table->Next(), Exception);
  EXPECT_EQ(RowNames(), (std::vector<std::string>{"NAME", "_ONE"}));
  ExpectParallel();
}

TEST_F(RowBuilding, SeparatorFromTheWidestLabel) {
  F->Table->Open();
  Integer Widest = 0;
  for (const std::string& Name : ShownByDefault) Widest = std::max(Widest, Insp()->Canvas()->TextWidth(Name) + 10);
  EXPECT_EQ(Access::SepPos(Insp()), Widest);
  // A longer label moves it at the next rebuild.
  F->Table->FieldByName("AGE")->SetDisplayLabel("Age in completed years");
  EXPECT_EQ(Access::SepPos(Insp()), Insp()->Canvas()->TextWidth("Age in completed years") + 10);
}

TEST_F(RowBuilding, SeparatorIsZeroWithoutShownRows) {
  F->Table->Open();
  for (int i = 0; i < F->Table->FieldCount(); ++i) F->Table->Fields()->Fields(i)->SetVisible(false);
  F->Table->Next();
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(Access::SepPos(Insp()), 0);
}

TEST_F(RowBuilding, SeparatorFromTheWidthWithoutAutoCalc) {
  F->Table->Open();
  const Integer Before = Access::SepPos(Insp());
  Insp()->SetWidth(161);
  Insp()->SetAutoCalcSep(false);
  EXPECT_EQ(Access::SepPos(Insp()), Before);  // recorded only
  for (int i = 0; i < 3; ++i) {
    F->Table->Next();
    EXPECT_EQ(Access::SepPos(Insp()), 80);
  }
}

TEST_F(RowBuilding, NoRowIsSelectedAfterARebuild) {
  F->Table->Open();
  Insp()->SetItemIndex(2);
  ASSERT_EQ(Insp()->ItemIndex(), 2);
  F->Table->Next();
  EXPECT_EQ(Insp()->ItemIndex(), -1);
}

TEST_F(RowBuilding, ManyRecordMovesKeepOnePresenterPerRow) {
  F->Table->Open();
  for (int i = 0; i < 300; ++i) {
    if (i % 7 == 0)
      F->Table->First();
    else if (F->Table->Eof())
      F->Table->Prior();
    else
      F->Table->Next();
  }
  ExpectParallel();
  EXPECT_EQ(Rows(), static_cast<int>(ShownByDefault.size()));
}

// The editors of the last rows go with every rebuild; ClearEditlist frees each once.
TEST_F(RowBuilding, ClearEditlistFreesEachEditorOnce) {
  F->Table->Open();
  TBaseInspectorControl* Owner = Access::Presenter(Insp(), 0);
  const int OwnedBefore = Owner->ComponentCount();
  const int ChildrenBefore = Insp()->ControlCount();
  auto* A = new TEdit(Owner);
  A->SetParent(Insp());
  auto* B = new TMemo(Owner);
  B->SetParent(Insp());
  Access::EditorList(Insp())->Add(A);
  Access::EditorList(Insp())->Add(B);
  Access::ActiveEditor(Insp()) = A;

  Access::ClearEditlist(Insp());
  EXPECT_EQ(Access::EditorList(Insp())->Count(), 2);
  EXPECT_EQ(Access::EditorList(Insp())->Items(0), nullptr);
  EXPECT_EQ(Access::EditorList(Insp())->Items(1), nullptr);
  EXPECT_EQ(Owner->ComponentCount(), OwnedBefore);
  EXPECT_EQ(Insp()->ControlCount(), ChildrenBefore);
  Access::ClearEditlist(Insp());  // frees nothing the second time
  EXPECT_EQ(Access::EditorList(Insp())->Count(), 2);

  F->Table->Next();
  EXPECT_EQ(Access::EditorList(Insp())->Count(), 0);
  EXPECT_EQ(Access::ActiveEditor(Insp()), nullptr);
}

TEST_F(RowBuilding, RebuildFreesTheEditorsBeforeTheirPresenters) {
  F->Table->Open();
  auto* E = new TEdit(Access::Presenter(Insp(), 0));
  E->SetParent(Insp());
  Access::EditorList(Insp())->Add(E);
  Access::Control(Access::Presenter(Insp(), 0)) = E;
  F->Table->Next();  // under the sanitizer: no editor freed twice
  EXPECT_EQ(Access::EditorList(Insp())->Count(), 0);
  ExpectParallel();
  // The same at the inspector's end: an editor alive when the form goes.
  auto* M = new TMemo(Access::Presenter(Insp(), 1));
  M->SetParent(Insp());
  Access::EditorList(Insp())->Add(M);
  Access::Control(Access::Presenter(Insp(), 1)) = M;
  F.reset();
}

// OnMeasureItem alone decides every height, starting from ItemHeight.
TEST_F(RowBuilding, MeasureItemHandlerDecidesTheHeights) {
  std::vector<Integer> Started;
  Insp()->SetOnMeasureItem(
      TMeasureItemEvent::FromFunction([&](TWinControl* Control, Integer Index, Integer& Height) {
        EXPECT_EQ(Control, Insp());
        Started.push_back(Height);
        Height = 10 + Index;
      }));
  F->Table->Open();
  ASSERT_EQ(Rows(), static_cast<int>(ShownByDefault.size()));
  for (int i = 0; i < Rows(); ++i) {
    EXPECT_EQ(Insp()->ItemRect(i).Height(), 10 + i);
    EXPECT_EQ(Started[static_cast<size_t>(i)], 22);
  }
}

TEST_F(RowBuilding, ItemWithoutDescriptorIsItemHeightTall) {
  F->Table->Open();
  MEASUREITEMSTRUCT Mis{};
  Mis.CtlType = ODT_LISTBOX;
  Mis.itemID = 99;
  Mis.itemHeight = 5;
  Insp()->Perform(CN_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&Mis));
  EXPECT_EQ(Mis.itemHeight, 22u);
  Mis.itemID = 3;  // the memo row
  Insp()->Perform(CN_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&Mis));
  EXPECT_EQ(Mis.itemHeight, 60u);
}

}  // namespace
