// Camera rotation from yaw, pitch and roll, and the frustum corners.
#include <gtest/gtest.h>

#include <cmath>

#include "timeline/camera.h"

namespace {

// World direction of a view-space direction: component r = dot(d, row r of R).
void ToWorld(const float view[16], const float d[3], float out[3]) {
  // Multiplies d by the upper-left 3x3 block, read row by row. Entries 3, 7 and 11 and row three,
  // where the origin goes, never reach a direction, and with the identity block d comes back
  // unchanged.
  for (int r = 0; r < 3; ++r) out[r] = d[0] * view[4 * r] + d[1] * view[4 * r + 1] + d[2] * view[4 * r + 2];
}

}  // namespace

TEST(Camera, AnglesTurnViewDirectionsAsYawPitchRoll) {
  // This is the float nearest pi/2. Its cosine is about -4.4e-8, which the 1e-6 tolerance absorbs.
  const float half = 1.5707964f;
  struct Case {
    const char* what;
    // As the case names show, angles[0] turns about x (pitch), angles[1] turns about y (yaw) and
    // angles[2] turns about z (roll).
    float angles[3];
    float view[3];
    float world[3];
  } cases[] = {
      {"no rotation", {0, 0, 0}, {0, 0, 1}, {0, 0, 1}},
      {"yaw +pi/2 turns forward to +x", {0, half, 0}, {0, 0, 1}, {1, 0, 0}},
      {"pitch +pi/2 turns forward to +y", {half, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {"roll +pi/2 turns right to -y", {0, 0, half}, {1, 0, 0}, {0, -1, 0}},
      {"roll first, then pitch, then yaw", {half, half, half}, {1, 0, 0}, {1, 0, 0}},
  };
  // The last case traces roll, pitch and yaw in that order. Roll takes +x to -y, pitch then takes
  // -y to +z, and yaw takes +z to +x, so +x comes back as +x.
  for (const Case& c : cases) {
    float view[16] = {};
    ApplyAngles(view, c.angles);
    float world[3];
    ToWorld(view, c.view, world);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(world[i], c.world[i], 1e-6) << c.what << ", component " << i;
  }
}

TEST(Camera, AnglesRewriteOnlyTheRotationAndOriginOnlyRowThree) {
  float view[16];
  for (int i = 0; i < 16; ++i) view[i] = 100.0f + i;
  const float angles[3] = {0, 0, 0}, origin[3] = {1, 2, 3};
  ApplyAngles(view, angles);
  const float identity[16] = {1, 0, 0, 103, 0, 1, 0, 107, 0, 0, 1, 111, 112, 113, 114, 115};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(view[i], identity[i]) << "entry " << i;
  ApplyOrigin(view, origin);
  EXPECT_EQ(view[12], 1);
  EXPECT_EQ(view[14], 3);
  EXPECT_EQ(view[15], 1);
  EXPECT_EQ(view[3], 103) << "the fourth column is left alone";
}

TEST(Camera, MatrixMultiplyIsRowMajorProduct) {
  float a[16] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
  const float b[16] = {0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  // a becomes a times b, with a on the left. b swaps x and y and doubles z, so row three {3,0,0,1}
  // becomes {0,3,0,1}.
  MatrixMultiply(a, b);
  const float expected[16] = {2, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 3, 0, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(a[i], expected[i]) << "entry " << i;
}

TEST(Camera, FrustumCornersFollowTheAspect) {
  struct Case {
    int width, height;
  } cases[] = {{1280, 720}, {160, 90}, {720, 720}, {100, 300}};
  for (const Case& c : cases) {
    float frustum[16];
    for (float& f : frustum) f = 0;
    RebuildFrustum(frustum, c.width, c.height);
    // For 1280x720, e = tan(0.5) ≈ 0.5463 and h = 16/9 * e ≈ 0.9712, the value that the checks on
    // wide[4] bound.
    const float e = std::tan(0.5f), h = float(c.width) / float(c.height) * e;
    const float corners[4][3] = {{-h, -e, 1}, {h, -e, 1}, {-h, e, 1}, {h, e, 1}};
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 3; ++col) EXPECT_NEAR(frustum[4 * row + col], corners[row][col], 1e-6);
      EXPECT_EQ(frustum[4 * row + 3], 0);
    }
  }
  float wide[16] = {};
  RebuildFrustum(wide, 1280, 720);
  EXPECT_LT(wide[4], 1.0f) << "16:9 gives H a little under 1";
  EXPECT_GT(wide[4], 0.97f);
}
