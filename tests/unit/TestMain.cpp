// Tests that build windows need the windowing system; they run on a display of their own.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/Forms.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!platform::InitWindowing(&argc, &argv)) {
    std::fputs("no display: run these tests under xvfb-run\n", stderr);
    return 1;
  }
  return RUN_ALL_TESTS();
}
