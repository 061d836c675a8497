// Integer conversion and the exception family.
#include <gtest/gtest.h>

#include "vcl/SysUtils.h"

namespace {

// Checks text-to-integer conversion, the exception classes and the text comparison helpers against
// fixed expectations. A table pairs each text with whether it converts and to what; one loop runs
// every row through TryStrToInt and StrToInt, and failing rows through StrToIntDef as well. The
// other tests stand alone and share no state with the table.
struct TIntCase {
  const char* Text;
  bool Ok;
  Integer Value;
};

// The rules: leading blanks; a sign and decimal digits in 32-bit range, or $ x X 0x 0X and
// hexadecimal digits fitting 32 bits without a sign; nothing after; empty fails.
const TIntCase IntCases[] = {
    {"0", true, 0},
    {"42", true, 42},
    {"+42", true, 42},
    {"-42", true, -42},
    {"   17", true, 17},
    {"007", true, 7},
    {"2147483647", true, 2147483647},
    {"-2147483648", true, INT32_MIN},
    {"2147483648", false, 0},
    {"-2147483649", false, 0},
    {"99999999999999999999", false, 0},
    {"$FF", true, 255},
    {"$ff", true, 255},
    {"xFF", true, 255},
    {"XfF", true, 255},
    {"0x1F", true, 31},
    {"0X1f", true, 31},
    {"  $10", true, 16},
    {"$FFFFFFFF", true, -1},
    {"$80000000", true, INT32_MIN},
    {"$100000000", false, 0},
    {"$00000000FF", true, 255},
    {"-$10", false, 0},
    {"+$10", false, 0},
    {"-0x10", false, 0},
    {"$", false, 0},
    {"0x", false, 0},
    {"x", false, 0},
    {"$G", false, 0},
    {"", false, 0},
    {"   ", false, 0},
    {"+", false, 0},
    {"-", false, 0},
    {"12 ", false, 0},
    {"1.5", false, 0},
    {"1e3", false, 0},
    {"12abc", false, 0},
    {"\t12", false, 0},
    {"- 1", false, 0},
    {"0x 1", false, 0},
};

TEST(StrToInt, FollowsTheConversionRules) {
  for (const TIntCase& c : IntCases) {
    SCOPED_TRACE(String("text '") + c.Text + "'");
    // Starts at a value no row expects, so a TryStrToInt that returned true without writing v
    // would fail the comparison below.
    Integer v = 12345;
    EXPECT_EQ(TryStrToInt(c.Text, v), c.Ok);
    if (c.Ok) {
      EXPECT_EQ(v, c.Value);
      EXPECT_EQ(StrToInt(c.Text), c.Value);
    } else {
      EXPECT_THROW(StrToInt(c.Text), EConvertError);
      // The fallback differs from the 0 in the failing rows, so returning zero on failure would
      // not pass.
      EXPECT_EQ(StrToIntDef(c.Text, -7), -7);
    }
  }
}

TEST(StrToInt, ErrorNamesTheText) {
  try {
    StrToInt("12 ");
    // The expectation sits in the handler, so without this a call that returned normally would
    // pass unnoticed.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12 ' is not a valid integer value");
  }
}

TEST(Exceptions, FamilyAndMessages) {
  EXPECT_THROW(Abort(), EAbort);
  try {
    Abort();
  } catch (const Exception& e) {
    EXPECT_NE(dynamic_cast<const EAbort*>(&e), nullptr);
  }
  EXPECT_EQ(String(EInvalidCast().what()), "Invalid class typecast");
  EParserError p("Bad token", 3, 7);
  EXPECT_EQ(p.Line(), 3);
  EXPECT_EQ(p.Column(), 7);
  EXPECT_EQ(p.Message(), "Line 3, column 7: Bad token");
  const EReadError& asRead = p;  // parser errors are read errors
  EXPECT_EQ(asRead.Line(), 3);
}

TEST(Text, CaseInsensitiveComparison) {
  EXPECT_TRUE(SameText("clBtnFace", "CLBTNFACE"));
  EXPECT_FALSE(SameText("abc", "abcd"));
  // Case must be ignored here: by character code 'a' (97) sorts after 'A' (65), which would make
  // the result positive.
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  EXPECT_TRUE(IsValidIdent("_Button1"));
  EXPECT_FALSE(IsValidIdent("1Button"));
  EXPECT_FALSE(IsValidIdent("Font.Name"));
}

}  // namespace
