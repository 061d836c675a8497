// ReadonlyAttr and HighLightAttr stand for the inspector's own colours and fonts.
#include "InspectorFixture.h"

namespace {

// Paint checks here follow one pattern: Settle empties the window's update region, the test calls
// a setter, and Invalid tells whether that call left an area to repaint. The inspector stays the
// same through a whole test, so values set earlier in it still hold later.
class Attributes : public ::testing::Test {
protected:
  void SetUp() override {
    Form = new TForm(nullptr);
    Form->SetBounds(0, 0, 300, 200);
    Insp = new TXelRowscope(Form);
    Insp->SetParent(Form);
    Insp->Handle();
    Settle();
  }
  // The form was passed to the inspector as its owner, so deleting the form frees both; a separate
  // delete of Insp would free it twice.
  void TearDown() override { delete Form; }
  // Nothing is waiting to be painted.
  void Settle() { ValidateRect(Insp->Handle(), nullptr); }
  // GetUpdateRect only reads the region and leaves it pending, so a repaint stays visible to later
  // checks until Settle is called.
  bool Invalid() {
    RECT R{};
    return GetUpdateRect(Insp->Handle(), &R, FALSE) != 0;
  }
  TForm* Form = nullptr;
  TXelRowscope* Insp = nullptr;
};

TEST_F(Attributes, StartColoursAndTheInspectorsOwnFonts) {
  EXPECT_EQ(Insp->ReadonlyAttr()->getcolor(), clBtnFace);
  EXPECT_EQ(Insp->HighLightAttr()->getcolor(), clWhite);
  // Pointer comparison: getfont hands out the inspector's own font object, not a copy.
  EXPECT_EQ(Insp->ReadonlyAttr()->getfont(), Access::ReadonlyFont(Insp));
  EXPECT_EQ(Insp->HighLightAttr()->getfont(), Access::HighlightFont(Insp));
  EXPECT_EQ(Insp->EditColor(), clWhite);
  EXPECT_EQ(Insp->ErrorColor(), clRed);
  EXPECT_EQ(Insp->Color(), clBtnFace);
  EXPECT_FALSE(Insp->ParentColor());
  EXPECT_EQ(Access::LabelColor(Insp), clBtnFace);
  EXPECT_EQ(Insp->Width(), 160);
  EXPECT_EQ(Insp->ItemHeight(), 22);
  EXPECT_EQ(Insp->Style(), lbOwnerDrawVariable);
  EXPECT_TRUE(Insp->AutoCalcSep());
}

// The window is a tool window, owner-drawn with rows of their own heights.
TEST_F(Attributes, WindowStyles) {
  EXPECT_NE(GetWindowLongA(Insp->Handle(), GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOOLWINDOW), 0);
  EXPECT_NE(GetWindowLongA(Insp->Handle(), GWL_STYLE) & static_cast<LONG>(LBS_OWNERDRAWVARIABLE), 0);
}

// The label colour is taken once; Color changes only the list box's own background.
TEST_F(Attributes, ColorLeavesTheLabelColour) {
  Insp->SetColor(clYellow);
  EXPECT_EQ(Access::LabelColor(Insp), clBtnFace);
}

struct ColourCase {
  const char* What;
  bool Highlight;
  TColor Value;
  bool Repaints;
};

// The rows run in order on one inspector, and each "same" row relies on the starting colour. With
// the two read-only rows swapped, writing clBtnFace after clYellow would be a change and would
// repaint.
TEST_F(Attributes, ColourRepaintsOnlyWhenItChanges) {
  const ColourCase Cases[] = {
      {"read-only, same", false, clBtnFace, false},
      {"read-only, other", false, clYellow, true},
      {"highlight, same", true, clWhite, false},
      {"highlight, other", true, clAqua, true},
  };
  for (const ColourCase& c : Cases) {
    SCOPED_TRACE(c.What);
    // Without this, the repaint caused by the clYellow row would still be pending when the
    // "highlight, same" row expects none.
    Settle();
    if (c.Highlight)
      Insp->HighLightAttr()->setcolor(c.Value);
    else
      Insp->ReadonlyAttr()->setcolor(c.Value);
    EXPECT_EQ(Invalid(), c.Repaints);
    EXPECT_EQ(c.Highlight ? Insp->HighLightAttr()->getcolor() : Insp->ReadonlyAttr()->getcolor(), c.Value);
  }
}

TEST_F(Attributes, FontAssignmentCopiesAndAlwaysRepaints) {
  TFont Same;
  Insp->HighLightAttr()->setfont(&Same);
  EXPECT_TRUE(Invalid());
  Settle();
  TFont Other;
  Other.SetName("DejaVu Serif");
  Other.SetColor(clRed);
  Insp->ReadonlyAttr()->setfont(&Other);
  EXPECT_TRUE(Invalid());
  // Other is a local that dies with the test, so the inspector must take over its values and not
  // its address.
  EXPECT_NE(Insp->ReadonlyAttr()->getfont(), &Other);
  EXPECT_EQ(Insp->ReadonlyAttr()->getfont()->Name(), "DejaVu Serif");
  EXPECT_EQ(Insp->ReadonlyAttr()->getfont()->Color(), clRed);
  // A change through the font object itself repaints nothing.
  Settle();
  Insp->HighLightAttr()->getfont()->SetStyle(TFontStyles{fsBold});
  EXPECT_FALSE(Invalid());
  EXPECT_EQ(Access::HighlightFont(Insp)->Style(), TFontStyles{fsBold});
}

// Left is the starting alignment, which is why the first call changes nothing; the order of the
// two calls matters.
TEST_F(Attributes, LabelAlignmentRepaintsOnlyWhenItChanges) {
  Insp->setlabelalignment(taLeftJustify);
  EXPECT_FALSE(Invalid());
  Insp->setlabelalignment(taCenter);
  EXPECT_TRUE(Invalid());
}

// EditColor, ErrorColor, ReadOnly and AutoCalcSep are recorded only.
TEST_F(Attributes, RecordedOnlySettersRepaintNothing) {
  Insp->SetEditColor(clLime);
  Insp->SetErrorColor(clFuchsia);
  Insp->SetReadOnly(true);
  Insp->SetAutoCalcSep(false);
  // One check covers all four setters, because an area invalidated by any of them would still be
  // pending here.
  EXPECT_FALSE(Invalid());
  EXPECT_TRUE(Insp->ReadOnly());
}

// The cast of the owner happens in the constructors, so a plain TComponent as owner makes them
// throw before an object exists.
TEST(AttributeObjects, OwnerMustBeTheInspector) {
  TComponent Other(nullptr);
  EXPECT_THROW(TDBReadonlyAttr A(&Other), EInvalidCast);
  EXPECT_THROW(TDBHighLightAttr B(&Other), EInvalidCast);
  EXPECT_THROW(TBaseInspectorControl C(&Other), EInvalidCast);
}

// Writing another inspector's attribute object into the property copies its values; each
// inspector keeps and frees its own object.
TEST(AttributeObjects, WritingAnotherObjectCopiesItsValues) {
  TXelRowscope A(nullptr), B(nullptr);
  B.ReadonlyAttr()->setcolor(clYellow);
  B.HighLightAttr()->getfont()->SetName("DejaVu Serif");
  // Taken before the writes, so the comparison below can show that the object itself was not
  // replaced.
  TDBReadonlyAttr* Own = A.ReadonlyAttr();
  SetObjectProp(&A, "ReadonlyAttr", B.ReadonlyAttr());
  SetObjectProp(&A, "HighLightAttr", B.HighLightAttr());
  // Writing null is ignored: the font name copied from B by the line before is still there at the
  // end.
  SetObjectProp(&A, "HighLightAttr", nullptr);
  EXPECT_EQ(A.ReadonlyAttr(), Own);
  EXPECT_EQ(A.ReadonlyAttr()->getcolor(), clYellow);
  EXPECT_EQ(A.HighLightAttr()->getfont()->Name(), "DejaVu Serif");
}

TEST(AttributeObjects, OneCannotBeAssignedToAnother) {
  TXelRowscope R(nullptr);
  EXPECT_THROW(R.ReadonlyAttr()->Assign(R.HighLightAttr()), Exception);
  // The highlight colour starts as clWhite, so clBtnFace here shows that the failed Assign copied
  // no colour.
  EXPECT_EQ(R.ReadonlyAttr()->getcolor(), clBtnFace);
}

}  // namespace
