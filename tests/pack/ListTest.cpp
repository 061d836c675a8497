/*
 * Checks that the list orders items by key, owns what it accepts and frees it in a fixed order.
 * Each item writes its key to a shared log as it dies, and the log must outlive both items and
 * list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pack/List.h"

namespace {

// Records the order in which items die and whether the list still held them then.
struct TLog {
  std::vector<TffListKey> Freed;
  std::vector<bool> StillListed;
  TffList* List = nullptr;
};

class TItem : public TffListItem {
public:
  TItem(TffListKey AKey, TLog& ALog) : FKey(AKey), FLog(ALog) {}
  ~TItem() override {
    FLog.Freed.push_back(FKey);
    // Asks the list only when the log has one; the key is still readable because the item's own
    // fields outlive this body.
    if (FLog.List) FLog.StillListed.push_back(FLog.List->Find(FKey) != nullptr);
  }
  TffListKey Key() const override { return FKey; }

private:
  TffListKey FKey;
  TLog& FLog;
};

std::vector<TffListKey> Keys(const TffList& List) {
  std::vector<TffListKey> Result;
  for (int I = 0; I < List.Count(); ++I) Result.push_back(List.Items(I)->Key());
  return Result;
}

TEST(TffList, KeepsItemsSortedByKeyAndRefusesADuplicate) {
  TLog Log;
  TffList List;
  // The largest key sorts last only when compared as unsigned; as a signed number it would be -16
  // and come first.
  for (TffListKey K : {7u, 3u, 0xFFFFFFF0u, 5u, 1u}) ASSERT_TRUE(List.Insert(new TItem(K, Log)));
  EXPECT_EQ(Keys(List), (std::vector<TffListKey>{1, 3, 5, 7, 0xFFFFFFF0u}));
  // It can live on the stack because a refused item stays with the caller.
  TItem Duplicate(5, Log);
  EXPECT_FALSE(List.Insert(&Duplicate));
  EXPECT_EQ(List.Count(), 5);
  EXPECT_EQ(List.IndexOf(7), 3);
  EXPECT_EQ(List.IndexOf(4), -1);
  EXPECT_EQ(List.Find(4), nullptr);
}

TEST(TffList, DeleteFreesTheItemAfterTakingItOff) {
  TLog Log;
  TffList List;
  Log.List = &List;
  for (TffListKey K : {1u, 2u, 3u}) List.Insert(new TItem(K, Log));
  EXPECT_TRUE(List.Delete(2));
  EXPECT_FALSE(List.Delete(2));
  EXPECT_EQ(Log.Freed, (std::vector<TffListKey>{2}));
  EXPECT_EQ(Log.StillListed, (std::vector<bool>{false}));
  EXPECT_EQ(Keys(List), (std::vector<TffListKey>{1, 3}));

  // Remove passes ownership to the caller, so the log does not grow until the delete below.
  TffListItem* Taken = List.Remove(3);
  ASSERT_NE(Taken, nullptr);
  EXPECT_EQ(Log.Freed.size(), 1u);
  delete Taken;
  // Item 1 dies with the list, and its destructor must not search a list that is being destroyed.
  Log.List = nullptr;
}

TEST(TffList, DestructionFreesLastToFirst) {
  TLog Log;
  {
    TffList List;
    for (TffListKey K : {20u, 10u, 30u}) List.Insert(new TItem(K, Log));
  }
  EXPECT_EQ(Log.Freed, (std::vector<TffListKey>{30, 20, 10}));
}

}  // namespace
