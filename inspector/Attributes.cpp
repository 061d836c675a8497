#include "inspector/Attributes.h"

// The published part: Color has no default, so a form resource always holds it; Font is
// stored as the font's own values under the nested name.
DEFINE_CLASS(TDBReadonlyAttr) {
  Def.Property("Color", &TDBReadonlyAttr::getcolor, &TDBReadonlyAttr::setcolor).Type(TypeInfo_TColor());
  Def.Property("Font", &TDBReadonlyAttr::getfont, &TDBReadonlyAttr::setfont);
}

DEFINE_CLASS(TDBHighLightAttr) {
  Def.Property("Color", &TDBHighLightAttr::getcolor, &TDBHighLightAttr::setcolor).Type(TypeInfo_TColor());
  Def.Property("Font", &TDBHighLightAttr::getfont, &TDBHighLightAttr::setfont);
}

// ---- TDBReadonlyAttr --------------------------------------------------------------------

TDBReadonlyAttr::TDBReadonlyAttr(TComponent* AOwner) : FInspector(As<TXelRowscope>(AOwner)) {}

TColor TDBReadonlyAttr::getcolor() const { return FInspector->FReadonlyColor; }

TFont* TDBReadonlyAttr::getfont() const { return FInspector->FReadonlyFont; }

void TDBReadonlyAttr::setcolor(const TColor Value) {
  if (Value == FInspector->FReadonlyColor) return;
  FInspector->FReadonlyColor = Value;
  FInspector->Invalidate();
}

// Repaints whether anything changed or not: the inspector does not compare fonts.
void TDBReadonlyAttr::setfont(TFont* const Value) {
  FInspector->FReadonlyFont->Assign(Value);
  FInspector->Invalidate();
}

// ---- TDBHighLightAttr -------------------------------------------------------------------

TDBHighLightAttr::TDBHighLightAttr(TComponent* AOwner) : FInspector(As<TXelRowscope>(AOwner)) {}

TColor TDBHighLightAttr::getcolor() const { return FInspector->FHighlightColor; }

TFont* TDBHighLightAttr::getfont() const { return FInspector->FHighlightFont; }

void TDBHighLightAttr::setcolor(const TColor Value) {
  if (Value == FInspector->FHighlightColor) return;
  FInspector->FHighlightColor = Value;
  FInspector->Invalidate();
}

void TDBHighLightAttr::setfont(TFont* const Value) {
  FInspector->FHighlightFont->Assign(Value);
  FInspector->Invalidate();
}
