// The in-place editors' own key handling. A taken key leaves Result 1, so it is neither
// translated nor dispatched: the control never sees it (Return starts no line in a memo,
// Escape undoes nothing) and the form's dialog keys never run for it.
#include "inspector/InplaceEditors.h"

#include "vcl/Forms.h"

DEFINE_CLASS(TInplaceEdit) {}
DEFINE_CLASS(TInplaceMemo) {}
DEFINE_CLASS(TInplaceCheckbox) {}
DEFINE_CLASS(TInplaceImage) {}

namespace {

// Tab, Return and Escape, alike in every editor; true when the key was one of them. Nothing
// is caught: an error of the control's exit handling leaves at once, before the Tab is
// handed on and before the key is marked as taken.
bool CloseKey(TWinControl* Editor, TWMKey& Message) {
  switch (Message.CharCode) {
    case VK_TAB:
      Editor->SetVisible(false);
      Editor->Parent()->SetFocus();
      // The Tab goes to the inspector with the key data it came with; handling the pending
      // messages now lets the inspector move its selection before this returns.
      PostMessageA(Editor->Parent()->Handle(), WM_KEYDOWN, VK_TAB, Message.KeyData);
      Application->ProcessMessages();
      Message.Result = 1;
      return true;
    case VK_RETURN:
    case VK_ESCAPE:
      Message.Result = 1;
      Editor->SetVisible(false);
      Editor->Parent()->SetFocus();
      return true;
    default: return false;
  }
}

// F2 in the text editors: a selection gives way to the caret at the end of the text; with
// nothing selected the caret stays. The key then goes on as any other.
void CaretToEnd(TCustomEdit* Editor, const TWMKey& Message) {
  if (Message.CharCode != VK_F2 || Editor->SelText().empty()) return;
  Editor->SetSelStart(static_cast<Integer>(Editor->Text().size()));
  Editor->SetSelLength(0);
}

// CN_KEYDOWN goes to the editor's own handler; false for every other message.
template <class F>
bool RouteKeyDown(TMessage& Message, F&& Handler) {
  if (Message.Msg != CN_KEYDOWN) return false;
  Crack<TWMKey>(Message, Handler);
  return true;
}

}  // namespace

// ---- TInplaceEdit -------------------------------------------------------------------------

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TDBEdit(AOwner) {
  if (!ComponentState().Contains(csDesigning)) SetVisible(false);
}

TInplaceEdit::~TInplaceEdit() = default;

void TInplaceEdit::Dispatch(TMessage& Message) {
  if (!RouteKeyDown(Message, [this](TWMKey& K) { CNkeydown(K); })) inherited::Dispatch(Message);
}

void TInplaceEdit::CNkeydown(TWMKey& Message) {
  if (CloseKey(this, Message)) return;
  CaretToEnd(this, Message);
  CNKeyDown(Message);
}

// ---- TInplaceMemo -------------------------------------------------------------------------

void TInplaceMemo::Dispatch(TMessage& Message) {
  if (!RouteKeyDown(Message, [this](TWMKey& K) { CNkeydown(K); })) inherited::Dispatch(Message);
}

void TInplaceMemo::CNkeydown(TWMKey& Message) {
  if (CloseKey(this, Message)) return;
  CaretToEnd(this, Message);
  CNKeyDown(Message);
}

// ---- TInplaceCheckbox ---------------------------------------------------------------------

void TInplaceCheckbox::Dispatch(TMessage& Message) {
  if (!RouteKeyDown(Message, [this](TWMKey& K) { CNkeydown(K); })) inherited::Dispatch(Message);
}

void TInplaceCheckbox::CNkeydown(TWMKey& Message) {
  if (CloseKey(this, Message)) return;
  CNKeyDown(Message);
}

// ---- TInplaceImage ------------------------------------------------------------------------

void TInplaceImage::Dispatch(TMessage& Message) {
  if (!RouteKeyDown(Message, [this](TWMKey& K) { CNkeydown(K); })) inherited::Dispatch(Message);
}

void TInplaceImage::CNkeydown(TWMKey& Message) {
  if (CloseKey(this, Message)) return;
  CNKeyDown(Message);
}
