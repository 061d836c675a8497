// Menu items, the pop-up menu and the window that shows an open menu.
#include "vcl/Menus.h"

#include <algorithm>

#include "vcl/gfx/Painter.h"

// ---- TMenuItem ----------------------------------------------------------------------------

DEFINE_CLASS(TMenuItem) {
  Def.Property("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
  Def.Property("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked).Default(false);
  Def.Property("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled).Default(true);
  Def.Property("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible).Default(true);
  Def.Property("OnClick", &TMenuItem::OnClick, &TMenuItem::SetOnClick);
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  // The parent holds a plain pointer to this item, so the item takes itself out of that list
  // before it goes.
  if (FParent) FParent->Remove(this);
  while (!FItems.empty()) {
    TMenuItem* i = FItems.back();
    // Remove clears the child's FParent, so the child's own destructor does not reach back into
    // this list while it is being emptied.
    Remove(i);
    delete i;
  }
}

// A doubled ampersand stands for a literal one and is stepped over as a pair. In "A&&B&c" the pair
// at 1 and 2 is skipped and the ampersand at 4 gives 'C'. An ampersand at the very end marks
// nothing, because the loop stops one character short.
char TMenuItem::Mnemonic() const {
  for (std::size_t i = 0; i + 1 < FCaption.size(); ++i) {
    if (FCaption[i] != '&') continue;
    if (FCaption[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(FCaption[i + 1])));
  }
  return 0;
}

void TMenuItem::Add(TMenuItem* Item) { Insert(Count(), Item); }

void TMenuItem::Insert(int Index, TMenuItem* Item) {
  if (!Item) return;
  // An item sits in at most one list. To move it, call Remove on its old parent first.
  if (Item->FParent) throw EInvalidOperation("Menu inserted twice");
  // Out-of-range positions are pulled to the nearest end: with three items, -2 becomes 0 and 9
  // becomes 3.
  Index = std::clamp(Index, 0, Count());
  FItems.insert(FItems.begin() + Index, Item);
  Item->FParent = this;
}

// Only unlinks the item and does not free it; the caller has to delete it or add it elsewhere. An
// item that is not in this list is left untouched.
void TMenuItem::Remove(TMenuItem* Item) {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  Item->FParent = nullptr;
}

// Unlike Remove, this deletes the sub-items, whoever their Owner is.
void TMenuItem::Clear() {
  while (!FItems.empty()) {
    TMenuItem* i = FItems.back();
    Remove(i);
    delete i;
  }
}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  auto it = std::find(FItems.begin(), FItems.end(), Item);
  return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
}

void TMenuItem::Click() {
  if (FEnabled && FOnClick) FOnClick(this);
}

// The root item of a pop-up menu stays hidden from callers: an item directly below it reports the
// menu as its parent, a deeper one reports the item above it.
TComponent* TMenuItem::GetParentComponent() const {
  if (FParent && FParent->FMenu) return FParent->FMenu;
  return FParent;
}

void TMenuItem::SetParentComponent(TComponent* Value) {
  if (FParent) FParent->Remove(this);
  if (Is<TPopupMenu>(Value))
    static_cast<TPopupMenu*>(Value)->Items()->Add(this);
  else if (Is<TMenuItem>(Value))
    static_cast<TMenuItem*>(Value)->Add(this);
}

// Hands out only the items that Root owns; items created with another owner, or with none, are
// passed over.
void TMenuItem::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (TMenuItem* i : FItems)
    if (i->Owner() == Root) Proc(i);
}

// ---- the menu window ----------------------------------------------------------------------

class TMenuWindow : public TPopupWindow {
  // Row numbers in this window count visible items only. FHot, RowAt, Pick and Paint all share
  // that numbering through Rows, so a row number must not be used as an index into the menu's
  // Items.
  DECLARE_CLASS(TMenuWindow, TPopupWindow)
public:
  TMenuWindow(TPopupMenu* Menu) : TPopupWindow(nullptr), FMenu(Menu) {
    SetColor(clMenu);
    FTabStop = false;
  }
  // Sizes the window to its widest visible caption, at least 80 pixels, and keeps its position.
  // The extra 40 leaves room for the check mark column and the right margin: a caption 100 pixels
  // wide gives a window of 142.
  void Layout() {
    TControlCanvas probe(nullptr);
    probe.Font()->Assign(Font());
    int w = 80;
    for (int i = 0; i < FMenu->Items()->Count(); ++i) {
      TMenuItem* it = FMenu->Items()->Items(i);
      if (!it->Visible()) continue;
      RECT r{0, 0, 0, 0};
      DrawTextA(probe.Handle(), it->Caption().c_str(), -1, &r, DT_CALCRECT | DT_SINGLELINE);
      w = std::max(w, static_cast<int>(r.right) + 40);
    }
    probe.FreeOwnHandle();
    SetBounds(Left(), Top(), w + 2, static_cast<int>(Rows().size()) * vcl::look::kMenuRowHeight + 2 + 4);
  }
  std::vector<TMenuItem*> Rows() const {
    std::vector<TMenuItem*> v;
    for (int i = 0; i < FMenu->Items()->Count(); ++i)
      if (FMenu->Items()->Items(i)->Visible()) v.push_back(FMenu->Items()->Items(i));
    return v;
  }
  int RowAt(int Y) const {
    const int r = (Y - 2) / vcl::look::kMenuRowHeight;
    // The test for Y below 2 is needed because integer division rounds towards zero, so a small
    // negative distance would otherwise count as row 0.
    return (Y < 2 || r >= static_cast<int>(Rows().size())) ? -1 : r;
  }
  void Pick(int Row) {
    auto rows = Rows();
    if (Row < 0 || Row >= static_cast<int>(rows.size())) return;
    TMenuItem* item = rows[static_cast<std::size_t>(Row)];
    if (!item->Enabled() || item->IsLine()) return;
    // The menu closes before the handler runs, so OnClick never finds its own menu still open.
    // Lines and disabled items return earlier and leave the menu open.
    CloseUp();
    item->Click();
  }
  void Dispatch(TMessage& Message) override {
    switch (Message.Msg) {
      case WM_MOUSEMOVE: {
        // The coordinates are signed, since positions left of or above the window come out
        // negative.
        const short x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
        const int r = (x >= 0 && x < Width()) ? RowAt(y - 1) : -1;
        if (r != FHot) {
          FHot = r;
          Invalidate();
        }
        break;
      }
      case WM_LBUTTONUP:
      case WM_RBUTTONUP: {
        const short x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
        // A release inside the window ends here even if Pick refuses the row; one outside goes on
        // to the base class.
        if (x >= 0 && y >= 0 && x < Width() && y < Height()) {
          Pick(RowAt(y - 1));
          return;
        }
        break;
      }
      case WM_KEYDOWN: {
        const int n = static_cast<int>(Rows().size());
        switch (Message.WParam) {
          case VK_ESCAPE: CloseUp(); return;
          case VK_DOWN:
            // From -1 (no row) this moves to 0, and from the last row it wraps to 0. The test of n
            // avoids a modulo by zero when no item is visible.
            FHot = n ? (FHot + 1) % n : -1;
            Invalidate();
            return;
          case VK_UP:
            FHot = n ? (FHot <= 0 ? n - 1 : FHot - 1) : -1;
            Invalidate();
            return;
          case VK_RETURN: Pick(FHot); return;
          default: break;
        }
        return;
      }
      case WM_CHAR: {
        // Mnemonic returns upper case, so the typed character is raised as well. The first
        // matching row wins.
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(Message.WParam)));
        auto rows = Rows();
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
          if (rows[static_cast<std::size_t>(i)]->Mnemonic() == c) {
            Pick(i);
            return;
          }
        return;
      }
      default: break;
    }
    TPopupWindow::Dispatch(Message);
  }
  int Hot() const { return FHot; }

protected:
  void Paint() override {
    TCanvas* c = Canvas();
    c->Font()->Assign(Font());
    auto rows = Rows();
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      TMenuItem* it = rows[static_cast<std::size_t>(i)];
      RECT r{0, 1 + i * vcl::look::kMenuRowHeight, ClientWidth(), 1 + (i + 1) * vcl::look::kMenuRowHeight};
      if (it->IsLine()) {
        const int y = (r.top + r.bottom) / 2;
        vcl::look::DrawEdge(c->Handle(), RECT{r.left + 1, y, r.right - 1, y + 2}, vcl::look::Edge::BevelLowered);
        continue;
      }
      // A disabled row can be hot, but it is not drawn highlighted.
      const bool hot = i == FHot && it->Enabled();
      if (hot) vcl::look::FillSolid(c->Handle(), r, ColorToRGB(clHighlight));
      SetBkMode(c->Handle(), TRANSPARENT);
      c->Font()->SetColor(!it->Enabled() ? clGrayText : hot ? clHighlightText : clMenuText);
      // The 20 pixels on the left are kept free for the check mark drawn below.
      RECT t{r.left + 20, r.top, r.right - 4, r.bottom};
      DrawTextA(c->Handle(), it->Caption().c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      if (it->Checked()) {
        RECT m{r.left + 4, r.top + 4, r.left + 14, r.bottom - 4};
        DrawTextA(c->Handle(), "v", -1, &m, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
      }
    }
  }
  void Closed() override {
    // The window that had the focus may have been destroyed while the menu was open.
    if (FPrevFocus && IsWindow(FPrevFocus)) ::SetFocus(FPrevFocus);
    FMenu->WindowClosed();
  }

public:
  HWND FPrevFocus = 0;

private:
  TPopupMenu* FMenu;
  int FHot = -1;
};

DEFINE_CLASS(TMenuWindow) {}

// ---- TPopupMenu ---------------------------------------------------------------------------

DEFINE_CLASS(TPopupMenu) {
  Def.Property("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup).Default(true);
  Def.Property("OnPopup", &TPopupMenu::OnPopup, &TPopupMenu::SetOnPopup);
}

TPopupMenu::TPopupMenu(TComponent* AOwner) : TComponent(AOwner), FItems(new TMenuItem(nullptr)) {
  // This mark is what lets GetParentComponent recognise the root item.
  FItems->FMenu = this;
}

TPopupMenu::~TPopupMenu() {
  // Closing calls back into this menu and the window reads FItems, so the window is closed and
  // deleted before the items.
  CloseMenu();
  delete FWindow;
  FWindow = nullptr;
  delete FItems;
}

TWinControl* TPopupMenu::MenuWindow() const { return IsOpen() ? FWindow : nullptr; }

bool TPopupMenu::IsOpen() const { return FWindow && FWindow->IsOpen(); }

void TPopupMenu::Popup(Integer X, Integer Y) {
  CloseMenu();
  // Runs before the window is built, so a handler can still add, hide or rename items and Layout
  // measures the result.
  if (FOnPopup) FOnPopup(this);
  delete FWindow;
  FWindow = new TMenuWindow(this);
  // Must be read before the focus moves to the menu window below.
  FWindow->FPrevFocus = GetFocus();
  // The size is a placeholder; Layout keeps the position and replaces width and height.
  FWindow->SetBounds(X, Y, 10, 10);
  FWindow->Layout();
  FWindow->PopupAt(X, Y);
  ::SetFocus(FWindow->Handle());
}

void TPopupMenu::CloseMenu() {
  if (FWindow && FWindow->IsOpen()) FWindow->CloseUp();
}

// The closed window stays until the next Popup or the menu's end: the message that closed
// it may still be on its way through the window.
void TPopupMenu::WindowClosed() {}

void TPopupMenu::GetChildren(const TGetChildProc& Proc, TComponent* Root) {
  for (int i = 0; i < FItems->Count(); ++i)
    if (FItems->Items(i)->Owner() == Root) Proc(FItems->Items(i));
}
