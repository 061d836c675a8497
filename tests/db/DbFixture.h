// A real dBASE table in a fresh directory, opened through TTable with the directory as its
// database name.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "bde/DBTables.h"
#include "bde/DbfTable.h"
#include "support/TempDir.h"

// NAME C(12), NUM N(6), PRICE N(8,2), FLAG L, DAY D, NOTE M, DATA B, PIC G; three records.
inline void MakePeopleTable(const std::filesystem::path& path) {
  dbf::Table::Create(path, {{"NAME", 'C', 12},
                            {"NUM", 'N', 6},
                            {"PRICE", 'N', 8, 2},
                            {"FLAG", 'L'},
                            {"DAY", 'D'},
                            {"NOTE", 'M'},
                            {"DATA", 'B'},
                            {"PIC", 'G'}});
  auto t = dbf::Table::Open(path, true);
  const char* names[] = {"Ann", "Bob", "Cyd"};
  for (int i = 0; i < 3; ++i) {
    auto r = t->NewRecord();
    t->SetValue(r, 0, std::string(names[i]));
    t->SetValue(r, 1, int64_t(10 * (i + 1)));
    t->SetValue(r, 2, 1.25 * (i + 1));
    t->SetValue(r, 3, i % 2 == 0);
    t->SetValue(r, 4, dbf::Date{2020 + i, 1 + i, 10 + i});
    t->SetValue(r, 5, std::string("note of ") + names[i]);
    t->Append(r);
  }
}

class TableFixture : public ::testing::Test {
protected:
  void SetUp() override {
    MakePeopleTable(Dir.Path() / "people.dbf");
    Table = new TTable(nullptr);
    Table->SetDatabaseName(Dir.Path().string());
    Table->SetTableName("people.dbf");
  }
  void TearDown() override { delete Table; }
  // A second, fresh look at the file.
  std::unique_ptr<TTable> Reopen() {
    auto t = std::make_unique<TTable>(nullptr);
    t->SetDatabaseName(Dir.Path().string());
    t->SetTableName("people");
    t->Open();
    return t;
  }

  TTempDir Dir;
  TTable* Table = nullptr;
};
