// The zoom steps and range, without a display.
#include "Zoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using engine::ClampZoomFactor;
using engine::IsValidZoomFactor;
using engine::NextZoomStep;

TEST(ZoomSteps, StepsFollowTheRuntimesLevelsAndStopAtTheEnds) {
  struct {
    double From;
    int Direction;
    double To;
  } const cases[] = {
      {1.0, +1, 1.1},    {1.1, +1, 1.25},  {1.25, -1, 1.1}, {1.0, -1, 0.9},  {0.9, -1, 0.8},
      {0.33, -1, 0.25},  {0.25, -1, 0.25}, {4.0, +1, 5.0},  {5.0, +1, 5.0},  {3.7, +1, 4.0},
      {3.7, -1, 3.0},    {1.1000001, +1, 1.25},  {1.0999999, -1, 1.0}, {2.0, 0, 1.0},
      {0.1, +1, 0.25},   {9.0, -1, 5.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << " by " << c.Direction);
    EXPECT_DOUBLE_EQ(NextZoomStep(c.From, c.Direction), c.To);
  }
}

// Validity and range are separate: 1e-300 is valid because it is positive and finite, and clamping
// then raises it to 0.25.
TEST(ZoomSteps, OnlyPositiveFiniteFactorsAreValidAndTheyAreHeldToTheRange) {
  for (double bad : {0.0, -0.0, -2.0, std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(IsValidZoomFactor(bad)) << bad;
  for (double good : {1e-300, 0.25, 1.0, 5.0, 1e300}) EXPECT_TRUE(IsValidZoomFactor(good)) << good;
  EXPECT_EQ(ClampZoomFactor(1e-300), 0.25);
  EXPECT_EQ(ClampZoomFactor(1.5), 1.5);
  EXPECT_EQ(ClampZoomFactor(1e300), 5.0);
}

}  // namespace
