// The picture fit: where a picture row's picture is drawn and its image editor placed.
#include <gtest/gtest.h>

#include "inspector/PictureFit.h"

namespace {

struct FitCase {
  const char* What;
  TRect Cell;
  Integer PW, PH;
  TRect Expected;
};

const FitCase Cases[] = {
    // Too tall after the width fit: fitted to the height with f = 1.96.
    {"height fit", {0, 0, 200, 100}, 100, 50, {2, 1, 198, 99}},
    // Smaller than the cell: enlarged to 58 x 58 and centred.
    {"enlarged", {0, 0, 150, 60}, 32, 32, {46, 1, 104, 59}},
    // 55 * 100/88 is 62.5 exactly; the factor held as a double leans above, so 63.
    {"half decided by the factor", {0, 0, 100, 80}, 88, 55, {0, 8, 100, 71}},
    // 231 * f is 262.5 as a double product but above it with a 64-bit significand: 263.
    {"half decided by the product", {0, 0, 100, 265}, 88, 231, {0, 1, 100, 264}},
    // The same picture in a cell that does not start at the origin moves with it.
    {"offset cell", {30, 40, 230, 140}, 100, 50, {32, 41, 228, 139}},
    // Exactly the cell's inner aspect: fills it.
    {"exact fit", {0, 0, 100, 52}, 200, 100, {0, 1, 100, 51}},
    // A wide picture in a tall cell: full width, centred vertically.
    {"wide in tall", {0, 0, 50, 202}, 100, 20, {0, 96, 50, 106}},
    // An empty picture has no aspect: the whole inner cell.
    {"no width", {0, 0, 100, 60}, 0, 10, {0, 1, 100, 59}},
    {"no height", {5, 5, 100, 60}, 10, 0, {5, 6, 100, 59}},
    // Products beyond 32 bits: the width fit of a tall thin picture in a very wide cell
    // makes a height of 3276800000, and the cell's own width exceeds 32 bits.
    {"extreme aspect in a wide cell", {0, 0, 100000, 62}, 1, 32768, {50000, 1, 50000, 61}},
    {"huge picture in a wide cell", {0, 0, 70000, 62}, 32768, 32768, {34970, 1, 35030, 61}},
    {"huge picture in a huge square cell", {0, 0, 70000, 70002}, 32768, 32768, {0, 1, 70000, 70001}},
    {"cell wider than 32 bits", {-2000000000, 0, 2000000000, 62}, 32768, 1, {-983040, 1, 983040, 61}},
    {"thin picture in a cell wider than 32 bits", {-2000000000, 0, 2000000000, 62}, 1, 32768, {0, 1, 0, 61}},
};

TEST(PictureFit, Table) {
  for (const FitCase& c : Cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(FitPictureRect(c.Cell, c.PW, c.PH), c.Expected);
  }
}

// Rounding half to even where the quotient is an exact half of a dyadic factor: 3 * 2.5
// gives 7.5 (-> 8) and 5 * 2.5 gives 12.5 (-> 12).
TEST(PictureFit, ExactHalvesGoToEven) {
  // W = 10, PW = 4 -> f = 2.5; PH = 3 -> h = 7.5 -> 8.
  EXPECT_EQ(FitPictureRect(TRect(0, 0, 10, 100), 4, 3), TRect(0, 46, 10, 54));
  // PH = 5 -> h = 12.5 -> 12.
  EXPECT_EQ(FitPictureRect(TRect(0, 0, 10, 100), 4, 5), TRect(0, 44, 10, 56));
}

}  // namespace
