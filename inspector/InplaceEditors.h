// The in-place editors: the data-aware controls the inspector lays over the selected row's
// value cell. Each takes Tab, Return and Escape before the control or the form sees them:
// the editor hides and gives the focus back to the inspector, and a Tab is handed on to the
// inspector, which moves one row down (or up with Shift). The row kinds create, bind and
// show them (one per editor class for the whole inspector).
#pragma once
#include "db/DBCtrls.h"

// Plain text rows. Starts hidden at run time; activation shows it.
class TInplaceEdit : public TDBEdit {
  DECLARE_CLASS(TInplaceEdit, TDBEdit)
public:
  explicit TInplaceEdit(TComponent* AOwner);
  ~TInplaceEdit() override;
  void Dispatch(TMessage& Message) override;

protected:
  void CNkeydown(TWMKey& Message);
};

// Memo rows.
class TInplaceMemo : public TDBMemo {
  DECLARE_CLASS(TInplaceMemo, TDBMemo)
public:
  using TDBMemo::TDBMemo;
  void Dispatch(TMessage& Message) override;

protected:
  void CNkeydown(TWMKey& Message);
};

// Boolean rows.
class TInplaceCheckbox : public TDBCheckBox {
  DECLARE_CLASS(TInplaceCheckbox, TDBCheckBox)
public:
  using TDBCheckBox::TDBCheckBox;
  void Dispatch(TMessage& Message) override;

protected:
  void CNkeydown(TWMKey& Message);
};

// Picture rows.
class TInplaceImage : public TDBImage {
  DECLARE_CLASS(TInplaceImage, TDBImage)
public:
  using TDBImage::TDBImage;
  void Dispatch(TMessage& Message) override;

protected:
  void CNkeydown(TWMKey& Message);
};
