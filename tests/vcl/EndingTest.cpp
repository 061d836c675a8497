// A whole program's end: forms left to the application are freed, with their windows,
// before what they use goes, and the program exits 0 whichever way it ends.
#include <gtest/gtest.h>

#include "support/RunProgram.h"

namespace {

struct TEnding {
  const char* Mode;
  const char* How;
};

class ProgramEnd : public ::testing::TestWithParam<TEnding> {};

TEST_P(ProgramEnd, FreesEveryFormAndExitsZero) {
  const TProgramResult r = RunProgram({VCL_ENDING_PROGRAM, GetParam().Mode}, {{"SDL_VIDEODRIVER", "offscreen"}});
  EXPECT_TRUE(r.Exited(0)) << GetParam().How << ": " << r.How() << "\n" << r.Err;
  EXPECT_NE(r.Out.find("freed main\n"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("freed second\n"), std::string::npos) << r.Out;
  EXPECT_EQ(r.Err, "");
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramEnd,
                         ::testing::Values(TEnding{"run", "the main form closes, main returns"},
                                           TEnding{"left", "main returns without running the loop"},
                                           TEnding{"halt", "exit() from a timer inside the loop"}));

// Started without any display, the program says so in one line and runs on.
TEST(ProgramWithoutADisplay, SaysSoInOneLine) {
  const TProgramResult r = RunProgram({VCL_ENDING_PROGRAM, "run"}, {{"SDL_VIDEODRIVER", std::nullopt},
                                                                    {"DISPLAY", std::nullopt},
                                                                    {"WAYLAND_DISPLAY", std::nullopt},
                                                                    {"XDG_RUNTIME_DIR", std::nullopt}});
  EXPECT_TRUE(r.Exited(0)) << r.How() << "\n" << r.Err;
  EXPECT_EQ(r.Err, "No display (DISPLAY is not set): windows are not shown.\n");
}

}  // namespace
