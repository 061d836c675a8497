// The framework's messages: the generic message record a window procedure hands to a
// control, its cracked forms (key, mouse, owner-draw), the control notifications that a
// parent reflects back to the control that caused them (CN_*), the framework's own
// component messages (CM_*), the owner-draw records and the list-box window messages.
#pragma once
#include "vcl/SysUtils.h"
#include "vcl/gfx/Gdi.h"
#include "win/Windows.h"

// ---- owner draw -------------------------------------------------------------------------
constexpr UINT ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4;
constexpr UINT ODA_DRAWENTIRE = 0x0001, ODA_SELECT = 0x0002, ODA_FOCUS = 0x0004;
constexpr UINT ODS_SELECTED = 0x0001, ODS_GRAYED = 0x0002, ODS_DISABLED = 0x0004, ODS_CHECKED = 0x0008,
               ODS_FOCUS = 0x0010, ODS_DEFAULT = 0x0020, ODS_COMBOBOXEDIT = 0x1000;

struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  ULONG_PTR itemData = 0;
};
struct DRAWITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = 0;
  HDC hDC = nullptr;
  RECT rcItem{};
  ULONG_PTR itemData = 0;
};
using PMeasureItemStruct = MEASUREITEMSTRUCT*;
using PDrawItemStruct = DRAWITEMSTRUCT*;

// ---- list box window messages -----------------------------------------------------------
constexpr UINT LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182, LB_RESETCONTENT = 0x0184,
               LB_SETCURSEL = 0x0186, LB_GETCURSEL = 0x0188, LB_GETTEXT = 0x0189, LB_GETCOUNT = 0x018B,
               LB_GETTOPINDEX = 0x018E, LB_SETTOPINDEX = 0x0197, LB_GETITEMRECT = 0x0198, LB_GETITEMDATA = 0x0199,
               LB_SETITEMDATA = 0x019A, LB_SETITEMHEIGHT = 0x01A0, LB_GETITEMHEIGHT = 0x01A1,
               LB_ITEMFROMPOINT = 0x01A9;
constexpr LRESULT LB_ERR = -1;
constexpr UINT LBN_SELCHANGE = 1, LBN_DBLCLK = 2;
constexpr DWORD LBS_NOTIFY = 0x0001, LBS_OWNERDRAWFIXED = 0x0010, LBS_OWNERDRAWVARIABLE = 0x0020,
                LBS_HASSTRINGS = 0x0040, LBS_NOINTEGRALHEIGHT = 0x0100;

// ---- dialog codes -----------------------------------------------------------------------
constexpr LRESULT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
                  DLGC_WANTCHARS = 0x0080;

// ---- framework messages -----------------------------------------------------------------
constexpr UINT CM_BASE = 0xB000;
constexpr UINT CM_ACTIVATE = CM_BASE + 0;
constexpr UINT CM_DEACTIVATE = CM_BASE + 1;
constexpr UINT CM_DIALOGKEY = CM_BASE + 5;
constexpr UINT CM_DIALOGCHAR = CM_BASE + 6;
constexpr UINT CM_FOCUSCHANGED = CM_BASE + 7;
constexpr UINT CM_PARENTFONTCHANGED = CM_BASE + 8;
constexpr UINT CM_PARENTCOLORCHANGED = CM_BASE + 9;
constexpr UINT CM_ENABLEDCHANGED = CM_BASE + 12;
constexpr UINT CM_COLORCHANGED = CM_BASE + 13;
constexpr UINT CM_FONTCHANGED = CM_BASE + 14;
constexpr UINT CM_CURSORCHANGED = CM_BASE + 15;
constexpr UINT CM_TEXTCHANGED = CM_BASE + 18;
constexpr UINT CM_MOUSEENTER = CM_BASE + 19;
constexpr UINT CM_MOUSELEAVE = CM_BASE + 20;
constexpr UINT CM_VISIBLECHANGED = CM_BASE + 22;
constexpr UINT CM_ENTER = CM_BASE + 27;  // the focus arrives at a control
constexpr UINT CM_EXIT = CM_BASE + 28;   // the focus leaves it
constexpr UINT CM_WANTSPECIALKEY = CM_BASE + 34;
constexpr UINT CM_RELEASE = CM_BASE + 33;  // a form frees itself once its handlers are done

constexpr UINT CN_BASE = 0xBC00;
constexpr UINT CN_DRAWITEM = CN_BASE + WM_DRAWITEM;        // 0xBC2B
constexpr UINT CN_MEASUREITEM = CN_BASE + WM_MEASUREITEM;  // 0xBC2C
constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;
constexpr UINT CN_KEYDOWN = CN_BASE + WM_KEYDOWN;  // 0xBD00
constexpr UINT CN_KEYUP = CN_BASE + WM_KEYUP;
constexpr UINT CN_CHAR = CN_BASE + WM_CHAR;
constexpr UINT CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN;
constexpr UINT CN_SYSCHAR = CN_BASE + WM_SYSCHAR;

// ---- message records --------------------------------------------------------------------
// The record every handler receives. The cracked records below are views made from it by
// value; `Crack` copies back what a handler may change (Result, and a key's CharCode).
struct TMessage {
  UINT Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

struct TWMKey {
  UINT Msg = 0;
  Word CharCode = 0;  // virtual key, or the character for WM_CHAR
  LONG KeyData = 0;   // repeat count, scan code and flags of the key message
  LRESULT Result = 0;
  explicit TWMKey(const TMessage& M)
      : Msg(M.Msg),
        CharCode(static_cast<Word>(M.WParam)),
        KeyData(static_cast<LONG>(M.LParam)),
        Result(M.Result) {}
  void StoreTo(TMessage& M) const {
    M.WParam = CharCode;
    M.Result = Result;
  }
};
using TWMChar = TWMKey;
using TWMKeyDown = TWMKey;

struct TWMMouse {
  UINT Msg = 0;
  WPARAM Keys = 0;  // MK_ flags
  short XPos = 0;
  short YPos = 0;
  LRESULT Result = 0;
  explicit TWMMouse(const TMessage& M)
      : Msg(M.Msg), Keys(M.WParam), XPos(GET_X_LPARAM(M.LParam)), YPos(GET_Y_LPARAM(M.LParam)), Result(M.Result) {}
  void StoreTo(TMessage& M) const { M.Result = Result; }
};

struct TWMMeasureItem {
  UINT Msg = 0;
  UINT IDCtl = 0;
  PMeasureItemStruct MeasureItemStruct = nullptr;
  LRESULT Result = 0;
  explicit TWMMeasureItem(const TMessage& M)
      : Msg(M.Msg),
        IDCtl(static_cast<UINT>(M.WParam)),
        MeasureItemStruct(reinterpret_cast<PMeasureItemStruct>(M.LParam)),
        Result(M.Result) {}
  void StoreTo(TMessage& M) const { M.Result = Result; }
};

struct TWMDrawItem {
  UINT Msg = 0;
  UINT Ctl = 0;
  PDrawItemStruct DrawItemStruct = nullptr;
  LRESULT Result = 0;
  explicit TWMDrawItem(const TMessage& M)
      : Msg(M.Msg),
        Ctl(static_cast<UINT>(M.WParam)),
        DrawItemStruct(reinterpret_cast<PDrawItemStruct>(M.LParam)),
        Result(M.Result) {}
  void StoreTo(TMessage& M) const { M.Result = Result; }
};

// Calls `Handler` with the cracked view of `M` and stores back what it may change:
//   case CN_KEYDOWN: Crack<TWMKey>(Message, [&](TWMKey& K) { CNKeyDown(K); }); return;
template <class TWM, class F>
void Crack(TMessage& M, F&& Handler) {
  TWM View(M);
  Handler(View);
  View.StoreTo(M);
}
