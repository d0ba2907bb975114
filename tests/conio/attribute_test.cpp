// The console's colour attribute: foreground and background nibbles.
#include <gtest/gtest.h>

#include "conio/conio.h"

namespace lorvex {
namespace {

TEST(ConioAttribute, StartsLightGreyOnBlack) {
  EXPECT_EQ(conio_Attribute, 7);
}

TEST(ConioAttribute, ColourAndBackgroundChangeOneNibbleEach) {
  struct Step {
    void (*change)(int);
    int value;
    unsigned char expected;
  };
  const Step steps[] = {
      {textattr, 0x17, 0x17},
      {textcolor, 14, 0x1E},        // foreground only
      {textbackground, 4, 0x4E},    // background only
      {textcolor, 0x1F, 0x4F},      // c & 15
      {textbackground, 0, 0x0F},
      {textattr, 0x141, 0x41},      // a byte
  };
  for (const Step &step : steps) {
    step.change(step.value);
    EXPECT_EQ(conio_Attribute, step.expected) << step.value;
  }
}

}  // namespace
}  // namespace lorvex
