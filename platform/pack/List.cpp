/*
 * Keeps owned item pointers in a vector in ascending key order, so that inserting, finding and
 * removing share one binary search, which holds only while a listed item's key does not change.
 */
#include "pack/List.h"

#include <algorithm>

namespace {

bool KeyLess(const TffListItem* Item, TffListKey Key) { return Item->Key() < Key; }

}  // namespace

TffList::~TffList() { Clear(); }

bool TffList::Insert(TffListItem* Item) {
  TffListKey Key = Item->Key();
  auto Pos = std::lower_bound(FItems.begin(), FItems.end(), Key, KeyLess);
  // The search stops at the first key not below the new one: among 3, 7 and 9, a new 7 stops at 7
  // and is refused, while 8 stops at 9 and goes in before it.
  if (Pos != FItems.end() && (*Pos)->Key() == Key) return false;
  FItems.insert(Pos, Item);
  return true;
}

int TffList::IndexOf(TffListKey Key) const {
  auto Pos = std::lower_bound(FItems.begin(), FItems.end(), Key, KeyLess);
  if (Pos == FItems.end() || (*Pos)->Key() != Key) return -1;
  return static_cast<int>(Pos - FItems.begin());
}

TffListItem* TffList::Find(TffListKey Key) const {
  int Index = IndexOf(Key);
  return Index < 0 ? nullptr : FItems[static_cast<std::size_t>(Index)];
}

bool TffList::Delete(TffListKey Key) {
  TffListItem* Item = Remove(Key);
  delete Item;
  return Item != nullptr;
}

TffListItem* TffList::Remove(TffListKey Key) {
  int Index = IndexOf(Key);
  if (Index < 0) return nullptr;
  TffListItem* Item = FItems[static_cast<std::size_t>(Index)];
  FItems.erase(FItems.begin() + Index);
  return Item;
}

void TffList::Clear() {
  // An item's destructor may look at the list; it never finds itself there.
  while (!FItems.empty()) {
    TffListItem* Item = FItems.back();
    FItems.pop_back();
    delete Item;
  }
}
