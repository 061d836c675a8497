// ReadonlyAttr and HighLightAttr: a colour and a font under one name, so a form designer
// shows them as nested properties and a form resource stores them as nested values. They
// hold nothing themselves; every read and write goes to the inspector's own fields, which
// painting uses.
#pragma once
#include "inspector/Rowscope.h"
#include "vcl/Graphics.h"

// The selected row's value cell when the row is read-only; its colour also colours an
// editor whose row has become read-only.
class TDBReadonlyAttr : public TPersistent {
  DECLARE_CLASS(TDBReadonlyAttr, TPersistent)
public:
  // AOwner must be the inspector (EInvalidCast otherwise).
  explicit TDBReadonlyAttr(TComponent* AOwner);

  TColor getcolor() const;
  TFont* getfont() const;
  void setcolor(const TColor Value);
  void setfont(TFont* const Value);

private:
  TXelRowscope* FInspector;
};

// The selected row's value cell when the row is editable; its font is also the selected
// row's label font.
class TDBHighLightAttr : public TPersistent {
  DECLARE_CLASS(TDBHighLightAttr, TPersistent)
public:
  explicit TDBHighLightAttr(TComponent* AOwner);

  TColor getcolor() const;
  TFont* getfont() const;
  void setcolor(const TColor Value);
  void setfont(TFont* const Value);

private:
  TXelRowscope* FInspector;
};
