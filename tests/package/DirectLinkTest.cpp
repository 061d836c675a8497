// A program that links the unit directly, as the demonstration program does: its form
// resources create the inspector with no package loaded and no Register called.
#include <gtest/gtest.h>

#include <memory>

#include "inspector/XelRowsc.h"
#include "vcl/Forms.h"
#include "vcl/Packages.h"
#include "vcl/Streaming.h"

namespace {

TEST(XelRowscLinkedDirectly, FormResourceCreatesTheInspectorWithoutRegistration) {
  const char* text =
      "object Form1: TForm\n"
      "  object Rows: TXelRowscope\n"
      "    Left = 8\n"
      "    Width = 200\n"
      "    AutoCalcSep = False\n"
      "    EditColor = clYellow\n"
      "    LabelAlignment = taRightJustify\n"
      "    HighLightAttr.Color = clAqua\n"
      "  end\n"
      "end\n";
  std::unique_ptr<TComponent> form(ReadComponentResText(text));
  auto* rows = As<TXelRowscope>(form->FindComponent("Rows"));
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->Parent(), form.get());
  EXPECT_EQ(rows->Left(), 8);
  EXPECT_EQ(rows->Width(), 200);
  EXPECT_FALSE(rows->AutoCalcSep());
  EXPECT_EQ(rows->EditColor(), clYellow);
  EXPECT_EQ(rows->LabelAlignment(), taRightJustify);
  EXPECT_EQ(rows->HighLightAttr()->getcolor(), clAqua);
  EXPECT_TRUE(GetPalette().empty()) << "nothing was registered on a palette";
  EXPECT_TRUE(GetInitializedUnits().empty()) << "no package was initialised";
}

}  // namespace
