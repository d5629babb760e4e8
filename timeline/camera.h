// The camera and the view frustum as two row-major 4 x 4 float matrices.
//
// ViewMatrix: the rotation R in the upper-left 3 x 3 (rows 0 to 2), the origin
// in row 3. A view-space direction d becomes the world direction whose
// component r is dot(d, row r of R), which is d * mat3(uV) in GLSL.
// FrustumMatrix: rows 0 to 3 are the view-space corner directions
// bottom-left, bottom-right, top-left, top-right at unit depth.
#pragma once

void ApplyOrigin(float view[16], const float xyz[3]);
// Angles in radians: x pitch, y yaw, z roll; world direction = Y X Z d.
void ApplyAngles(float view[16], const float xyz[3]);
void RebuildFrustum(float frustum[16], int screenWidth, int screenHeight);
// a = a x b, both row-major.
void MatrixMultiply(float a[16], const float b[16]);
