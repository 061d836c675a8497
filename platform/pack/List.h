// The pack's owning list: items kept sorted by their key, freed by the list.
#pragma once
#include <cstdint>
#include <vector>

using TffListKey = std::uint32_t;

class TffListItem {
public:
  virtual ~TffListItem() = default;
  virtual TffListKey Key() const = 0;
};

class TffList {
public:
  TffList() = default;
  TffList(const TffList&) = delete;
  TffList& operator=(const TffList&) = delete;
  // Frees every item still listed, last to first.
  ~TffList();

  // Takes the item over and files it by its key. False, and the caller keeps the item,
  // when an item with that key is listed already.
  bool Insert(TffListItem* Item);
  int Count() const { return static_cast<int>(FItems.size()); }
  // The item at Index in key order; Index must lie in 0 .. Count - 1.
  TffListItem* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
  // Index of the item with Key, or -1.
  int IndexOf(TffListKey Key) const;
  TffListItem* Find(TffListKey Key) const;
  // Takes the item off the list and frees it; false when no item has Key. The item is off
  // the list before its destructor runs.
  bool Delete(TffListKey Key);
  // Takes the item off the list without freeing it; nullptr when no item has Key.
  TffListItem* Remove(TffListKey Key);
  // Frees every item, last to first.
  void Clear();

private:
  std::vector<TffListItem*> FItems;
};
