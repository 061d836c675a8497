// Menus: items with captions (an ampersand marks the mnemonic), sub-items and OnClick, and
// the pop-up menu, which opens at a screen point in a window of its own and stays open
// until an item is picked, Escape is pressed or the mouse is pressed outside it.
#pragma once
#include <vector>

#include "vcl/Controls.h"
#include "vcl/PopupWindow.h"

class TPopupMenu;
class TMenuWindow;

class TMenuItem : public TComponent {
  DECLARE_CLASS(TMenuItem, TComponent)
public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& Value) { FCaption = Value; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  bool Checked() const { return FChecked; }
  void SetChecked(bool Value) { FChecked = Value; }
  // The mnemonic character (upper case), 0 if the caption has none.
  char Mnemonic() const;
  bool IsLine() const { return FCaption == "-"; }

  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems.at(static_cast<std::size_t>(Index)); }
  TMenuItem* Parent() const { return FParent; }
  void Add(TMenuItem* Item);
  void Insert(int Index, TMenuItem* Item);
  void Remove(TMenuItem* Item);
  void Delete(int Index) { Remove(Items(Index)); }
  void Clear();
  int IndexOf(const TMenuItem* Item) const;

  virtual void Click();
  TNotifyEvent OnClick() const { return FOnClick; }
  void SetOnClick(TNotifyEvent V) { FOnClick = V; }

  bool HasParent() const override { return true; }
  TComponent* GetParentComponent() const override;
  void SetParentComponent(TComponent* Value) override;
  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

private:
  friend class TPopupMenu;
  String FCaption;
  bool FEnabled = true;
  bool FVisible = true;
  bool FChecked = false;
  std::vector<TMenuItem*> FItems;
  TMenuItem* FParent = nullptr;
  TPopupMenu* FMenu = nullptr;  // the menu whose root item this is
  TNotifyEvent FOnClick;
};

class TPopupMenu : public TComponent {
  DECLARE_CLASS(TPopupMenu, TComponent)
public:
  explicit TPopupMenu(TComponent* AOwner);
  ~TPopupMenu() override;

  TMenuItem* Items() const { return FItems; }
  // Opens the menu with its top left at the screen point (X, Y); returns at once, the
  // menu handles its input through the message loop.
  virtual void Popup(Integer X, Integer Y);
  // Closes an open menu.
  void CloseMenu();
  bool IsOpen() const;
  // The open menu's window, else nullptr.
  TWinControl* MenuWindow() const;
  bool AutoPopup() const { return FAutoPopup; }
  void SetAutoPopup(bool Value) { FAutoPopup = Value; }
  TComponent* PopupComponent() const { return FPopupComponent; }
  void SetPopupComponent(TComponent* Value) { FPopupComponent = Value; }
  TNotifyEvent OnPopup() const { return FOnPopup; }
  void SetOnPopup(TNotifyEvent V) { FOnPopup = V; }

  void GetChildren(const TGetChildProc& Proc, TComponent* Root) override;

private:
  friend class TMenuWindow;
  void WindowClosed();
  TMenuItem* FItems;
  TMenuWindow* FWindow = nullptr;
  bool FAutoPopup = true;
  TComponent* FPopupComponent = nullptr;
  TNotifyEvent FOnPopup;
};
