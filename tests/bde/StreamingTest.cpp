// The engine's components read from a form resource as the demonstration's main form stores
// them: the database connects once loading ends, the table stays closed until opened.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "bde/DBTables.h"
#include "vcl/Streaming.h"

namespace {

class TDataHolder : public TComponent {
  DECLARE_CLASS(TDataHolder, TComponent)
public:
  explicit TDataHolder(TComponent* AOwner) : TComponent(AOwner) {}
  TDataSource* DataSource1 = nullptr;
  TTable* Table1 = nullptr;
  TDatabase* Database1 = nullptr;
};

}  // namespace

DEFINE_CLASS(TDataHolder) {
  Def.Field("DataSource1", &TDataHolder::DataSource1);
  Def.Field("Table1", &TDataHolder::Table1);
  Def.Field("Database1", &TDataHolder::Database1);
}

TEST(EngineStreaming, ComponentsLoadFromTheirFormResource) {
  unsetenv("DB_ALIASES");
  setenv("XDG_CONFIG_HOME", "/nonexistent-config", 1);
  const char text[] = R"(object DataHolder: TDataHolder
  object DataSource1: TDataSource
    DataSet = Table1
  end
  object Table1: TTable
    DatabaseName = 'inspector'
    TableName = 'animals.dbf'
  end
  object Database1: TDatabase
    AliasName = 'DBDEMOS'
    Connected = True
    DatabaseName = 'inspector'
    SessionName = 'Default'
  end
end
)";
  TDataHolder holder(nullptr);
  ReadComponentResText(text, &holder);
  ASSERT_NE(holder.Database1, nullptr);
  EXPECT_TRUE(holder.Database1->Connected());
  EXPECT_EQ(holder.Database1->AliasName(), "DBDEMOS");
  EXPECT_FALSE(holder.Table1->Active());
  EXPECT_EQ(holder.DataSource1->DataSet(), holder.Table1);
  EXPECT_EQ(holder.DataSource1->State(), dsInactive);
  holder.Table1->SetActive(true);
  EXPECT_EQ(holder.DataSource1->State(), dsBrowse);
  EXPECT_EQ(holder.Table1->FieldByName("NAME")->AsString(), "Red Fox");

  // What a resource holds: the stored values, not the defaults.
  String written = WriteComponentResText(&holder);
  EXPECT_NE(written.find("TableName = 'animals.dbf'"), String::npos) << written;
  EXPECT_NE(written.find("DataSet = Table1"), String::npos) << written;
  EXPECT_EQ(written.find("AutoEdit"), String::npos) << written;
}
