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

}  // namespace
