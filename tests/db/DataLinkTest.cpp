// Which dataset notices reach a data link, as a table of cases on a real table.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DbFixture.h"

namespace {

// Records every virtual operation the link hears, except the ones whose default the
// cases check (DataSetScrolled and LayoutChanged turn into DataSetChanged).
class TRecordingLink : public TDataLink {
public:
  // Entries stand in the order of the calls, and repeats are kept, so a case fixes both sequence
  // and number.
  std::vector<std::string> Log;

protected:
  void ActiveChanged() override { Log.push_back("ActiveChanged"); }
  void DataSetChanged() override { Log.push_back("DataSetChanged"); }
  void RecordChanged(TField* Field) override {
    // Edit is heard as a plain RecordChanged with no field, while setting NAME gives
    // "RecordChanged(NAME)".
    Log.push_back(Field ? "RecordChanged(" + Field->FieldName() + ")" : "RecordChanged");
  }
  void EditingChanged() override { Log.push_back("EditingChanged"); }
  void CheckBrowseMode() override { Log.push_back("CheckBrowseMode"); }
  void UpdateData() override { Log.push_back("UpdateData"); }
  void FocusControl(TField**) override { Log.push_back("FocusControl"); }
};

// A link like the inspector's: only ActiveChanged and DataSetChanged overridden.
class TCountingLink : public TDataLink {
public:
  // Calls to ActiveChanged and DataSetChanged; whatever the base class turns into DataSetChanged
  // is counted in Changed as well.
  int Active = 0, Changed = 0;

protected:
  void ActiveChanged() override { ++Active; }
  void DataSetChanged() override { ++Changed; }
};

// What a case may act on. Cases get it by reference, so DataSourceFreed can free Source and leave
// nullptr behind for the clean-up.
struct World {
  TTable* Table;
  // A second table object on the same file, closed unless Prepare opens it, for cases that swap
  // the source's dataset.
  TTable* Other;
  TDataSource* Source;
  TRecordingLink* Link;
};

struct NoticeCase {
  // Also becomes the test's name, so it must be unique and made of letters, digits or underscores.
  const char* Name;
  bool Open;                            // Table open before the action
  bool Bound;                           // link bound to Source before the action
  std::function<void(World&)> Prepare;  // more set-up, not logged
  // Only the notices raised while this runs are compared.
  std::function<void(World&)> Action;
  // Exact sequence; an empty list means the link must hear nothing.
  std::vector<std::string> Expected;
};

// clang-format off
const NoticeCase kCases[] = {
    {"OpenDataset", false, true, nullptr, [](World& w) { w.Table->Open(); }, {"ActiveChanged"}},
    {"CloseDataset", true, true, nullptr, [](World& w) { w.Table->Close(); }, {"ActiveChanged"}},
    {"BindDataSource", true, false, nullptr, [](World& w) { w.Link->SetDataSource(w.Source); }, {"ActiveChanged"}},
    {"BindToClosedDataset", false, false, nullptr, [](World& w) { w.Link->SetDataSource(w.Source); }, {}},
    {"BindSameDataSourceAgain", true, true, nullptr, [](World& w) { w.Link->SetDataSource(w.Source); }, {}},
    {"UnbindDataSource", true, true, nullptr, [](World& w) { w.Link->SetDataSource(nullptr); }, {"ActiveChanged"}},
    {"DataSetReplacedByClosedOne", true, true, nullptr, [](World& w) { w.Source->SetDataSet(w.Other); },
     {"ActiveChanged"}},
    {"DataSetReplacedByOpenOne", true, true, [](World& w) { w.Other->Open(); },
     [](World& w) { w.Source->SetDataSet(w.Other); }, {"ActiveChanged", "ActiveChanged"}},
    {"DataSourceDisabled", true, true, nullptr, [](World& w) { w.Source->SetEnabled(false); }, {"ActiveChanged"}},
    {"DataSourceEnabledAgain", true, true, [](World& w) { w.Source->SetEnabled(false); },
     [](World& w) { w.Source->SetEnabled(true); }, {"ActiveChanged"}},
    {"DataSourceFreed", true, true, nullptr, [](World& w) { FreeAndNil(w.Source); }, {"ActiveChanged"}},
    {"Next", true, true, nullptr, [](World& w) { w.Table->Next(); }, {"CheckBrowseMode", "DataSetChanged"}},
    {"Prior", true, true, [](World& w) { w.Table->Last(); }, [](World& w) { w.Table->Prior(); }, {"CheckBrowseMode", "DataSetChanged"}},
    {"MoveBy", true, true, nullptr, [](World& w) { w.Table->MoveBy(2); }, {"CheckBrowseMode", "DataSetChanged"}},
    {"NextAtTheEndMovesNothing", true, true, [](World& w) { w.Table->Last(); }, [](World& w) { w.Table->Next(); }, {"CheckBrowseMode"}},
    {"First", true, true, nullptr, [](World& w) { w.Table->First(); }, {"CheckBrowseMode", "DataSetChanged"}},
    {"Last", true, true, nullptr, [](World& w) { w.Table->Last(); }, {"CheckBrowseMode", "DataSetChanged"}},
    {"Refresh", true, true, nullptr, [](World& w) { w.Table->Refresh(); }, {"CheckBrowseMode", "DataSetChanged"}},
    {"FieldHidden", true, true, nullptr, [](World& w) { w.Table->FieldByName("NUM")->SetVisible(false); },
     {"DataSetChanged"}},
    {"FieldRelabelled", true, true, nullptr, [](World& w) { w.Table->FieldByName("NUM")->SetDisplayLabel("Number"); },
     {"DataSetChanged"}},
    {"FieldMadeReadOnly", true, true, nullptr, [](World& w) { w.Table->FieldByName("NUM")->SetReadOnly(true); },
     {"DataSetChanged"}},
    {"Edit", true, true, nullptr, [](World& w) { w.Table->Edit(); }, {"CheckBrowseMode", "EditingChanged", "RecordChanged"}},
    {"FieldValueChanged", true, true, [](World& w) { w.Table->Edit(); },
     [](World& w) { w.Table->FieldByName("NAME")->SetAsString("Zed"); }, {"RecordChanged(NAME)"}},
    {"Post", true, true,
     [](World& w) {
       // Done in Prepare, so that the EditingChanged and RecordChanged of starting the edit are
       // not mixed with those of Post.
       w.Table->Edit();
       w.Table->FieldByName("NAME")->SetAsString("Zed");
     },
     [](World& w) { w.Table->Post(); }, {"UpdateData", "EditingChanged", "DataSetChanged"}},
    {"Cancel", true, true, [](World& w) { w.Table->Edit(); }, [](World& w) { w.Table->Cancel(); },
     {"EditingChanged", "DataSetChanged"}},
    {"Append", true, true, nullptr, [](World& w) { w.Table->Append(); }, {"CheckBrowseMode", "EditingChanged", "DataSetChanged"}},
    {"NextWhileEditingPostsFirst", true, true,
     [](World& w) {
       w.Table->Edit();
       // Changes a value, so that the move has something to post. Next alone gives CheckBrowseMode
       // and DataSetChanged, and Post alone gives UpdateData, EditingChanged and DataSetChanged.
       // Together they make six notices, because UpdateData is heard twice; the first
       // DataSetChanged belongs to the post and the second to the move.
       w.Table->FieldByName("NUM")->SetAsInteger(5);
     },
     [](World& w) { w.Table->Next(); },
     {"CheckBrowseMode", "UpdateData", "UpdateData", "EditingChanged", "DataSetChanged", "DataSetChanged"}},
    {"Delete", true, true, nullptr, [](World& w) { w.Table->Delete(); }, {"CheckBrowseMode", "DataSetChanged"}},
    {"ReadOnlyWhileBrowsing", true, true, nullptr, [](World& w) { w.Link->SetReadOnly(true); }, {}},
    {"ReadOnlyWhileEditing", true, true, [](World& w) { w.Table->Edit(); }, [](World& w) { w.Link->SetReadOnly(true); },
     {"EditingChanged"}},
    {"FocusRequest", true, true, nullptr, [](World& w) { w.Table->FieldByName("NAME")->FocusControl(); },
     {"FocusControl"}},
    {"NothingWhileInactive", false, true, nullptr,
     [](World& w) { w.Table->DataEvent(deDataSetChange, 0); w.Table->DataEvent(deLayoutChange, 0); }, {}},
};
// clang-format on

}  // namespace

// GoogleTest builds a new fixture for each case, so a record posted or deleted by one case never
// reaches the next.
class DataLinkNotices : public ::testing::TestWithParam<NoticeCase> {
protected:
  TTempDir Dir;
};

TEST_P(DataLinkNotices, ReachTheLinkAsTheTableSays) {
  const NoticeCase& c = GetParam();
  // Three records, which matters to the cases: MoveBy(2) from the first lands exactly on the last.
  MakePeopleTable(Dir.Path() / "people.dbf");
  World w;
  w.Table = new TTable(nullptr);
  w.Other = new TTable(nullptr);
  for (TTable* t : {w.Table, w.Other}) {
    t->SetDatabaseName(Dir.Path().string());
    t->SetTableName("people.dbf");
  }
  w.Source = new TDataSource(nullptr);
  // The source already has its dataset when a link is bound, so BindDataSource sees an open table
  // and BindToClosedDataset a closed one.
  w.Source->SetDataSet(w.Table);
  w.Link = new TRecordingLink;
  // Binding comes before opening, so in cases with both the link hears the opening too; that entry
  // is dropped below.
  if (c.Bound) w.Link->SetDataSource(w.Source);
  if (c.Open) w.Table->Open();
  // An entry of nullptr makes an empty std::function, which tests false and must not be called.
  if (c.Prepare) c.Prepare(w);
  // Forgets everything heard during binding, opening and Prepare.
  w.Link->Log.clear();
  c.Action(w);
  EXPECT_EQ(w.Link->Log, c.Expected);
  // Each object goes before the one it refers to: link, source, tables. Notices sent from here on
  // are no longer compared, and deleting a Source that a case set to nullptr does nothing.
  delete w.Link;
  delete w.Source;
  delete w.Table;
  delete w.Other;
}

// The generator names each run after its case, for example
// Cases/DataLinkNotices.ReachTheLinkAsTheTableSays/Edit, so one row can be picked with a test
// filter.
INSTANTIATE_TEST_SUITE_P(Cases, DataLinkNotices, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NoticeCase>& i) { return std::string(i.param.Name); });

TEST(DataLinkDefaults, ScrollAndLayoutBecomeDataSetChangedAndFieldChangesNothing) {
  TTempDir dir;
  MakePeopleTable(dir.Path() / "people.dbf");
  TTable table(nullptr);
  table.SetDatabaseName(dir.Path().string());
  table.SetTableName("people.dbf");
  TDataSource source(nullptr);
  source.SetDataSet(&table);
  // Declared after the source and the table, so it is destroyed before them.
  TCountingLink link;
  // Bound while the table is closed, which gives no notice; the opening is therefore the first
  // ActiveChanged.
  link.SetDataSource(&source);
  table.Open();
  EXPECT_EQ(link.Active, 1);
  // The move arrives as a scroll and the hidden field as a layout change. Neither is overridden in
  // TCountingLink, and each adds one to Changed.
  table.Next();
  table.FieldByName("NAME")->SetVisible(false);
  EXPECT_EQ(link.Changed, 2);
  // Starting an edit leaves Changed at 2 too, since EditingChanged and RecordChanged do not lead
  // to DataSetChanged.
  table.Edit();
  table.FieldByName("NUM")->SetAsInteger(77);  // RecordChanged: nothing by default
  EXPECT_EQ(link.Changed, 2);
  EXPECT_TRUE(link.Editing());
  // Unbinding in the middle of an edit makes the link inactive, counted as the second
  // ActiveChanged, and ends its editing state, although the table itself is neither posted nor
  // cancelled.
  link.SetDataSource(nullptr);
  EXPECT_EQ(link.Active, 2);
  EXPECT_FALSE(link.Editing());
}

TEST(DataLinkDefaults, FreedLinkLeavesItsDataSource) {
  TTempDir dir;
  MakePeopleTable(dir.Path() / "people.dbf");
  TTable table(nullptr);
  table.SetDatabaseName(dir.Path().string());
  table.SetTableName("people.dbf");
  TDataSource source(nullptr);
  source.SetDataSet(&table);
  // On the heap, so that a freed link still listed is a use-after-free the sanitizers report.
  auto link = std::make_unique<TCountingLink>();
  link->SetDataSource(&source);
  // Bound after the link that is freed, so a notice has to get past the place the first one held.
  TCountingLink stays;
  stays.SetDataSource(&source);
  table.Open();
  // Freed while bound and with the table open, without SetDataSource(nullptr) first; the
  // destructor has to take it off the source's list.
  link.reset();
  // Taken after the free, so that the difference below comes from Next alone.
  const int changed = stays.Changed;
  table.Next();
  EXPECT_EQ(stays.Changed, changed + 1);  // the notice went round the links that are left
  table.Close();
  // One for the opening and one for the closing; the other link's end added none.
  EXPECT_EQ(stays.Active, 2);
}
