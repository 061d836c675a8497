// TList, TStrings and TStringList.
#include "vcl/Classes.h"
#include "vcl/Streaming.h"

namespace {
// Implements three containers: a list of untyped pointers, an abstract string collection and its
// in-memory version. TStrings builds its compound operations on virtual primitives such as Count,
// Get, Insert and Delete, so a descendant can keep its strings elsewhere and still inherit
// searching, copying and streaming. Bulk operations run between BeginUpdate and EndUpdate, whose
// shared counter lets TStringList raise one OnChanging before the batch and one OnChange after it.
// Objects and pointers are dropped, not freed, when their entries go.
[[noreturn]] void IndexError(int Index) { throw EListError("List index out of bounds (" + IntToStr(Index) + ")"); }
}  // namespace

// ---------------------------------------------------------------------------------------
// TList

DEFINE_CLASS(TList) {}

void TList::Check(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

void TList::SetCount(int NewCount) {
  if (NewCount < 0) throw EListError("List count out of bounds (" + IntToStr(NewCount) + ")");
  FItems.resize(static_cast<std::size_t>(NewCount), nullptr);
}

// Reserves room without changing Count. A value below Count is refused; one between Count and the
// present capacity has no effect, because reserve does not shrink.
void TList::SetCapacity(int NewCapacity) {
  if (NewCapacity < Count()) throw EListError("List capacity out of bounds (" + IntToStr(NewCapacity) + ")");
  FItems.reserve(static_cast<std::size_t>(NewCapacity));
}

void* TList::Items(int Index) const {
  Check(Index);
  return FItems[static_cast<std::size_t>(Index)];
}

void TList::SetItems(int Index, void* Item) {
  Check(Index);
  FItems[static_cast<std::size_t>(Index)] = Item;
}

int TList::Add(void* Item) {
  FItems.push_back(Item);
  return Count() - 1;
}

void TList::Insert(int Index, void* Item) {
  // Index may equal Count, which appends; Check would refuse that.
  if (Index < 0 || Index > Count()) IndexError(Index);
  FItems.insert(FItems.begin() + Index, Item);
}

void TList::Delete(int Index) {
  Check(Index);
  FItems.erase(FItems.begin() + Index);
}

// Deletes the first match only, so duplicates stay, and returns the index it had, or -1 when
// nothing matched.
int TList::Remove(void* Item) {
  int i = IndexOf(Item);
  if (i >= 0) Delete(i);
  return i;
}

void* TList::Extract(void* Item) {
  int i = IndexOf(Item);
  if (i < 0) return nullptr;
  Delete(i);
  return Item;
}

int TList::IndexOf(const void* Item) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i] == Item) return static_cast<int>(i);
  return -1;
}

void TList::Clear() {
  FItems.clear();
  // clear alone keeps the allocated block; this asks for it to be released too.
  FItems.shrink_to_fit();
}

void TList::Exchange(int Index1, int Index2) {
  Check(Index1);
  Check(Index2);
  std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
}

// NewIndex is the item's final position, counted after it has been taken out: Move(0, 2) on A B C
// D leaves B C D, then inserts at 2 to give B C A D. Both indexes are checked before the erase, so
// a bad one loses nothing.
void TList::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  Check(CurIndex);
  Check(NewIndex);
  void* item = FItems[static_cast<std::size_t>(CurIndex)];
  FItems.erase(FItems.begin() + CurIndex);
  FItems.insert(FItems.begin() + NewIndex, item);
}

void TList::Pack() { std::erase(FItems, nullptr); }

// ---------------------------------------------------------------------------------------
// TStrings

DEFINE_CLASS(TStrings) {}

void TStrings::Put(int Index, const String& S) {
  // The object must be read before Delete removes the row that holds it.
  TObject* obj = GetObject(Index);
  Delete(Index);
  InsertObject(Index, S, obj);
}

// These defaults store no objects, so AddObject and InsertObject still work on a descendant that
// keeps text alone; the object is simply forgotten.
TObject* TStrings::GetObject(int) const { return nullptr; }
void TStrings::PutObject(int, TObject*) {}

int TStrings::Add(const String& S) {
  int i = Count();
  Insert(i, S);
  return i;
}

int TStrings::AddObject(const String& S, TObject* AObject) {
  // The index comes from Add, not from Count, because an overriding Add may place the string
  // somewhere other than the end.
  int i = Add(S);
  PutObject(i, AObject);
  return i;
}

void TStrings::InsertObject(int Index, const String& S, TObject* AObject) {
  Insert(Index, S);
  PutObject(Index, AObject);
}

void TStrings::AddStrings(TStrings* Strings) {
  if (!Strings) return;
  BeginUpdate();
  try {
    for (int i = 0; i < Strings->Count(); ++i) AddObject(Strings->Get(i), Strings->GetObject(i));
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

int TStrings::IndexOf(std::string_view S) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), S) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const TObject* AObject) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == AObject) return i;
  return -1;
}

void TStrings::Exchange(int Index1, int Index2) {
  BeginUpdate();
  try {
    String s1 = Get(Index1);
    TObject* o1 = GetObject(Index1);
    // Put replaces the text but keeps the row's object, so the objects need their own PutObject
    // calls. Row 1 is overwritten first, which is why its string and object were saved above.
    Put(Index1, Get(Index2));
    PutObject(Index1, GetObject(Index2));
    Put(Index2, s1);
    PutObject(Index2, o1);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  BeginUpdate();
  try {
    String s = Get(CurIndex);
    TObject* o = GetObject(CurIndex);
    Delete(CurIndex);
    InsertObject(NewIndex, s, o);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

bool TStrings::Equals(const TStrings* Strings) const {
  if (!Strings || Strings->Count() != Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (Get(i) != Strings->Get(i)) return false;
  return true;
}

String TStrings::Text() const {
  String s;
  for (int i = 0; i < Count(); ++i) {
    s += Get(i);
    // The last line gets a break as well: a and b give "a\r\nb\r\n", which SetText reads back as
    // two lines.
    s += "\r\n";
  }
  return s;
}

void TStrings::SetText(std::string_view Value) {
  BeginUpdate();
  try {
    Clear();
    std::size_t i = 0;
    while (i < Value.size()) {
      std::size_t start = i;
      while (i < Value.size() && Value[i] != '\r' && Value[i] != '\n') ++i;
      Add(String(Value.substr(start, i - start)));
      // CR LF, a lone CR and a lone LF each end one line. "a\r\n\r\nb" gives a, an empty line and
      // b, while a break at the very end adds no empty line.
      if (i < Value.size() && Value[i] == '\r') ++i;
      if (i < Value.size() && Value[i] == '\n') ++i;
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TStrings::BeginUpdate() {
  // Called while the counter is still 0, since TStringList::Changing stays silent at any other
  // value. Nested calls only count.
  if (FUpdateCount == 0) SetUpdateState(true);
  ++FUpdateCount;
}

void TStrings::EndUpdate() {
  // The counter drops before the call so that Changed sees 0. A surplus EndUpdate is ignored.
  if (FUpdateCount > 0 && --FUpdateCount == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

void TStrings::Assign(TPersistent* Source) {
  if (Is<TStrings>(Source)) {
    auto* src = static_cast<TStrings*>(Source);
    // Without this, Clear would empty the source before it was copied.
    if (src == this) return;
    BeginUpdate();
    try {
      Clear();
      AddStrings(src);
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TPersistent::Assign(Source);
}

// Streams the strings alone, without their objects. Reading replaces the present contents inside
// one update.
void TStrings::DefineProperties(TFiler* Filer) {
  Filer->DefineProperty(
      "Strings",
      [this](TReader& Reader) {
        BeginUpdate();
        try {
          Clear();
          Reader.ReadListBegin();
          while (!Reader.EndOfList()) Add(Reader.ReadString());
          Reader.ReadListEnd();
        } catch (...) {
          EndUpdate();
          throw;
        }
        EndUpdate();
      },
      [this](TWriter& Writer) {
        Writer.WriteListBegin();
        for (int i = 0; i < Count(); ++i) Writer.WriteString(Get(i));
        Writer.WriteListEnd();
      },
      Count() > 0);
}

// ---------------------------------------------------------------------------------------
// TStringList

DEFINE_CLASS(TStringList) {}

void TStringList::Check(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

String TStringList::Get(int Index) const {
  Check(Index);
  return FList[static_cast<std::size_t>(Index)].S;
}

// Overwrites in place, which keeps the object and notifies once, where the inherited delete and
// reinsert would notify for each step.
void TStringList::Put(int Index, const String& S) {
  Check(Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].S = S;
  Changed();
}

TObject* TStringList::GetObject(int Index) const {
  Check(Index);
  return FList[static_cast<std::size_t>(Index)].Object;
}

void TStringList::PutObject(int Index, TObject* AObject) {
  Check(Index);
  Changing();
  FList[static_cast<std::size_t>(Index)].Object = AObject;
  Changed();
}

void TStringList::Insert(int Index, const String& S) {
  if (Index < 0 || Index > Count()) IndexError(Index);
  Changing();
  // The object starts as null and arrives with a later PutObject, so outside an update AddObject
  // raises OnChange twice, the first time with no object attached.
  FList.insert(FList.begin() + Index, TItem{S, nullptr});
  Changed();
}

void TStringList::Delete(int Index) {
  Check(Index);
  Changing();
  FList.erase(FList.begin() + Index);
  Changed();
}

void TStringList::Clear() {
  if (FList.empty()) return;
  Changing();
  FList.clear();
  Changed();
}

void TStringList::Exchange(int Index1, int Index2) {
  Check(Index1);
  Check(Index2);
  Changing();
  std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
  Changed();
}

void TStringList::SetUpdateState(bool Updating) {
  if (Updating)
    Changing();
  else
    Changed();
}

void TStringList::Changed() {
  // Silent inside an update; EndUpdate makes the one closing call.
  if (UpdateCount() == 0 && FOnChange) FOnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && FOnChanging) FOnChanging(this);
}
