/*
 * Builds the camera's row-major view matrix (origin in row 3, the yaw, pitch and roll rotation in
 * the upper-left 3 x 3) and the frustum's corner directions from the screen's aspect. Origin and
 * rotation write disjoint cells, so they can be applied in either order.
 */
#include "timeline/camera.h"

#include <cmath>

namespace {

// Sines in extended precision, rounded to float; every cosine is the sine of
// the angle plus this constant.
constexpr float QuarterTurn = 1.5707964f;

float Sine(float angle) { return static_cast<float>(std::sin(static_cast<long double>(angle))); }

float Cosine(float angle) {
  return static_cast<float>(std::sin(static_cast<long double>(angle) + static_cast<long double>(QuarterTurn)));
}

}  // namespace

// Touches row 3 only.
void ApplyOrigin(float view[16], const float xyz[3]) {
  view[12] = xyz[0];
  view[13] = xyz[1];
  view[14] = xyz[2];
  view[15] = 1.0f;
}

// Each row is saved before it is overwritten, so a is updated in place; b is read whole for every
// row, so it must be a different array.
void MatrixMultiply(float a[16], const float b[16]) {
  for (int row = 0; row < 4; ++row) {
    float* r = a + 4 * row;
    const float a0 = r[0], a1 = r[1], a2 = r[2], a3 = r[3];
    for (int lane = 0; lane < 4; ++lane) {
      r[lane] = (a3 * b[12 + lane] + a2 * b[8 + lane]) + (a0 * b[lane] + a1 * b[4 + lane]);
    }
  }
}

void ApplyAngles(float view[16], const float xyz[3]) {
  // The yaw is built as the rotation by -y.
  const float sy = Sine(-xyz[1]), cy = Cosine(-xyz[1]);
  const float sx = Sine(xyz[0]), cx = Cosine(xyz[0]);
  const float sz = Sine(xyz[2]), cz = Cosine(xyz[2]);
  float m[16] = {cy, 0, -sy, 0,  0, 1, 0, 0,  sy, 0, cy, 0,  0, 0, 0, 1};
  const float pitch[16] = {1, 0, 0, 0,  0, cx, sx, 0,  0, -sx, cx, 0,  0, 0, 0, 1};
  const float roll[16] = {cz, sz, 0, 0,  -sz, cz, 0, 0,  0, 0, 1, 0,  0, 0, 0, 1};
  MatrixMultiply(m, pitch);
  MatrixMultiply(m, roll);
  // Copying only the 3 x 3 keeps the origin row that ApplyOrigin wrote.
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) view[4 * row + col] = m[4 * row + col];
  }
}

void RebuildFrustum(float frustum[16], int screenWidth, int screenHeight) {
  // tan(0.5): the vertical half-angle of the view.
  const long double half = 0.5L;
  const float e = static_cast<float>(std::sin(half) / std::sin(half + static_cast<long double>(QuarterTurn)));
  // At 1280 x 720, h is 16/9 of e; column 3 of each row stays as it was.
  const float h = (static_cast<float>(screenWidth) / static_cast<float>(screenHeight)) * e;
  const float corners[4][3] = {{-h, -e, 1}, {h, -e, 1}, {-h, e, 1}, {h, e, 1}};
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 3; ++col) frustum[4 * row + col] = corners[row][col];
  }
}
