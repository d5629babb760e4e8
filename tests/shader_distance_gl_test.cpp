// The distance-field library, evaluated by the real GLSL: primitives, domain
// operators (with the floored parity of negative cells), combinations and the
// greeble. Cases name the function and give its arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "shader_cases.h"

namespace {

// Each value is used as an index into Statements, so the order here must match the order of that
// array entry for entry. The value also travels to the shader as a float in arg(0).x and is read
// back there with int().
enum Fn {
  Tube, Sphere, Slab, Box2, Box3, Diamond, BoxChamfer2, BoxRound2, BoxChamfer3, BoxRound3,
  Torus, SquareTorus, Cylinder, Capsule, Triangle, Hexagon, Cone,
  Mod1, Mod2, Mod2V, Mod3, Mod3V, ModPolar, ModMirror1, ModMirror2, ModMirror3, ModPolarMirror,
  Union, Intersection, Difference,
  UnionRound, UnionChamfer, IntersectionRound, IntersectionChamfer, DifferenceRound, DifferenceChamfer, UnionSoft,
  Greeble, GreebleTop,
};

// arg(1) p, arg(2) further arguments. The domain operators return (point,
// cell) packed as noted; the material combinations take (a, b) in arg(2).xy
// and return (a, m.x) with m = (1, 1, 1, 1) running and n = (2, 2, 2, 2).
const char* const Statements[] = {
    "r.x = fTube(p.xy, q.x);",
    "r.x = fSphere(p.xyz, q.x);",
    "r.x = fSlab(p.x, q.x);",
    "r.x = fBox(p.xy, q.xy);",
    "r.x = fBox(p.xyz, q.xyz);",
    "r.x = fDiamond(p.xyz, q.x);",
    "r.x = fBoxChamfer(p.xy, q.xy);",
    "r.x = fBoxRound(p.xy, q.xy);",
    "r.x = fBoxChamfer(p.xyz, q.xyz);",
    "r.x = fBoxRound(p.xyz, q.xyz);",
    "r.x = fTorus(p.xyz, q.x, q.y);",
    "r.x = fSquareTorus(p.xyz, q.xy, q.z);",
    "r.x = fCylinder(p.xyz, q.x, q.y);",
    "r.x = fCapsule(p.xyz, q.x, q.y);",
    "r.x = fTriangle(p.xy, q.x);",
    "r.x = fHexagon(p.xy, q.x);",
    "r.x = fCone(p.xyz, q.x, q.y);",
    "{ float x = p.x; float c = pMod(x, q.x); r = vec4(x, c, 0, 0); }",
    "{ vec2 x = p.xy; vec2 c = pMod(x, q.x); r = vec4(x, c); }",
    "{ vec2 x = p.xy; vec2 c = pMod(x, q.xy); r = vec4(x, c); }",
    "{ vec3 x = p.xyz; vec3 c = pMod(x, q.x); r = vec4(x, c.x + 100.0 * c.y + 10000.0 * c.z); }",
    "{ vec3 x = p.xyz; vec3 c = pMod(x, q.xyz); r = vec4(x, c.x + 100.0 * c.y + 10000.0 * c.z); }",
    "{ vec2 x = p.xy; float c = pModPolar(x, q.x); r = vec4(x, c, 0); }",
    "{ float x = p.x; float c = pModMirror(x, q.x); r = vec4(x, c, 0, 0); }",
    "{ vec2 x = p.xy; vec2 c = pModMirror(x, q.xy); r = vec4(x, c); }",
    "{ vec3 x = p.xyz; vec3 c = pModMirror(x, q.xyz); r = vec4(x, c.x + 100.0 * c.y + 10000.0 * c.z); }",
    "{ vec2 x = p.xy; float c = pModPolarMirror(x, q.x); r = vec4(x, c, 0); }",
    "{ float a = q.x; vec4 m = vec4(1.0); fOpUnion(a, m, q.y, vec4(2.0)); r = vec4(a, m.x, m.w, 0); }",
    "{ float a = q.x; vec4 m = vec4(1.0); fOpIntersection(a, m, q.y, vec4(2.0)); r = vec4(a, m.x, m.w, 0); }",
    "{ float a = q.x; vec4 m = vec4(1.0); fOpDifference(a, m, q.y, vec4(2.0)); r = vec4(a, m.x, m.w, 0); }",
    "r.x = fOpUnionRound(q.x, q.y, q.z);",
    "r.x = fOpUnionChamfer(q.x, q.y, q.z);",
    "r.x = fOpIntersectionRound(q.x, q.y, q.z);",
    "r.x = fOpIntersectionChamfer(q.x, q.y, q.z);",
    "r.x = fOpDifferenceRound(q.x, q.y, q.z);",
    "r.x = fOpDifferenceChamfer(q.x, q.y, q.z);",
    "r.x = fOpUnionSoft(q.x, q.y, q.z);",
    "r.x = fGreeble(p.xyz, q.x, q.y);",
    // the column height the greeble should give the cell at p.xz (unit cells
    // centred on whole numbers)
    "r.x = q.x * pow(snoise(snoise(floor(p.xz + 0.5) / 2.0) * 4.0), q.y);",
};

// One call: p becomes arg(1) and q becomes arg(2). q defaults to zeros for functions that take no
// further arguments.
struct Call {
  Fn fn;
  Pixel p;
  Pixel q = {0, 0, 0, 0};
};

// Each call becomes one column of three rows: the function index, then p, then q. The std::set
// drops duplicates and sorts the indices, so the body holds one guarded statement per distinct
// function, and each pixel runs only the branch its own index selects. For calls to Tube and
// Sphere the body gains "if (fn == 0) r.x = fTube(...)" and "if (fn == 1) r.x = fSphere(...)". r
// starts at zero, so components a statement does not write come back as 0.
std::vector<Pixel> Evaluate(const std::vector<Call>& calls) {
  std::vector<CaseArgs> cases;
  std::set<int> used;
  for (const Call& c : calls) {
    // Small enum values are exact in a 32-bit float, so int(arg(0).x) in the shader gives back the
    // same index.
    cases.push_back({{float(c.fn), 0, 0, 0}, c.p, c.q});
    used.insert(c.fn);
  }
  std::string body = "int fn = int(arg(0).x); vec4 p = arg(1), q = arg(2); vec4 r = vec4(0.0);\n";
  // A statement is spliced in as text, so an index past the end of Statements would read outside
  // the array.
  for (int fn : used) body += "if (fn == " + std::to_string(fn) + ") " + Statements[fn] + "\n";
  body += "outColor0 = r;";
  // The fragments are ordered so that each one can use what the earlier ones declare; the greeble
  // statements need the noise library. The prelude defaults to the empty tracer field.
  return EvaluateCases({CommonHeader, NoiseLibrary, DistanceLibrary}, body, cases);
}

// Components that are left out are zero, so Vec(4) is (4, 0, 0, 0).
Pixel Vec(float x, float y = 0, float z = 0, float w = 0) { return {x, y, z, w}; }
std::string Show(const Pixel& p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ", " +
         std::to_string(p[3]) + ")";
}

// A named table row. Its tolerance is absolute and is applied to each compared component.
struct Case {
  const char* name;
  Call call;
  Pixel expected;
  float tolerance = 1e-6f;
};

// All rows run in a single draw. The ASSERT stops the test before any indexing when the program
// failed to link, because the evaluation then returns an empty vector. `components` limits the
// comparison to the leading components, for example 1 for the scalar distance functions that write
// only r.x.
void ExpectTable(const std::vector<Case>& table, int components = 4) {
  std::vector<Call> calls;
  for (const Case& c : table) calls.push_back(c.call);
  const std::vector<Pixel> out = Evaluate(calls);
  ASSERT_EQ(out.size(), calls.size());
  for (size_t i = 0; i < table.size(); ++i) ExpectNear(out[i], table[i].expected, table[i].tolerance, table[i].name, components);
}

// The factor from degrees to radians, used by the two angle helpers below.
const float Deg = 3.14159265f / 180;
// The angle is measured from +y toward +x, so Polar(0, 2) is (0, 2) and Polar(90, 2) is about (2,
// 0).
Pixel Polar(float degreesFromY, float b) { return Vec(std::sin(degreesFromY * Deg) * b, std::cos(degreesFromY * Deg) * b); }
// The angle is measured from +x toward +y, and the expected sector or cell goes in z. FromX(15, 2,
// 1) is about (1.932, 0.518, 1).
Pixel FromX(float degrees, float b, float cell) {
  return Vec(std::cos(degrees * Deg) * b, std::sin(degrees * Deg) * b, cell);
}

}  // namespace

// Several of the rows put the point on a different axis, or swap the argument values, so that each
// case can only pass if that axis and that order of arguments are correct. Example: the tube at
// (3, 4) with radius 1 is 5 - 1 = 4.
TEST(DistancePrimitives, ValuesAxesAndArgumentOrders) {
  const float r3 = std::sqrt(3.0f), r5 = std::sqrt(5.0f);
  ExpectTable({
      {"tube", {Tube, Vec(3, 4), Vec(1)}, Vec(4)},
      {"sphere", {Sphere, Vec(0, 3, 4), Vec(1)}, Vec(4)},
      {"slab", {Slab, Vec(-3), Vec(1)}, Vec(2)},
      {"diamond, corner direction", {Diamond, Vec(1, 1, 1), Vec(1)}, Vec(r3 - 1)},
      {"diamond, centre", {Diamond, Vec(0, 0, 0), Vec(1)}, Vec(-1)},
      {"diamond, on a face", {Diamond, Vec(-2 / r3, 2 / r3, -2 / r3), Vec(2)}, Vec(0)},
      {"torus, on the ring", {Torus, Vec(3, 0, 0), Vec(0.5f, 3)}, Vec(-0.5f)},
      {"torus, above the ring (tube radius first)", {Torus, Vec(0, 3, 1), Vec(0.5f, 3)}, Vec(0.5f)},
      {"torus, on the z axis", {Torus, Vec(0, 0, 4), Vec(0.5f, 3)}, Vec(4.5f)},
      {"square torus, on the ring", {SquareTorus, Vec(0, -3, 0), Vec(0.5f, 1, 3)}, Vec(-0.5f)},
      {"square torus, above it along z", {SquareTorus, Vec(3, 0, 1.5f), Vec(0.5f, 1, 3)}, Vec(0.5f)},
      {"square torus, outside the ring", {SquareTorus, Vec(4, 0, 0), Vec(0.5f, 1, 3)}, Vec(0.5f)},
      {"cylinder, inside", {Cylinder, Vec(0.5f, 0, 0), Vec(1, 2)}, Vec(-0.5f)},
      {"cylinder, above", {Cylinder, Vec(0, 3, 0), Vec(1, 2)}, Vec(1)},
      {"cylinder, beside along z", {Cylinder, Vec(0, 1, 2), Vec(1, 2)}, Vec(1)},
      {"capsule, above the segment", {Capsule, Vec(0, -3, 0), Vec(0.5f, 2)}, Vec(0.5f)},
      {"capsule, beside the segment", {Capsule, Vec(0, 1.5f, 1), Vec(0.5f, 2)}, Vec(0.5f)},
      {"capsule, centre", {Capsule, Vec(0, 0, 0), Vec(0.5f, 2)}, Vec(-0.5f)},
      {"cone, above the apex", {Cone, Vec(0, 3, 0), Vec(1, 2)}, Vec(1)},
      {"cone, below the base", {Cone, Vec(0, -1, 0), Vec(1, 2)}, Vec(1)},
      {"cone, inside near the base", {Cone, Vec(0, 0.1f, 0), Vec(1, 2)}, Vec(-0.1f)},
      {"cone, beside the side", {Cone, Vec(1.5f, 1, 0), Vec(1, 2)}, Vec(2 / r5)},
      {"cone, beside the side along z", {Cone, Vec(0, 1, -1.5f), Vec(1, 2)}, Vec(2 / r5)},
      {"cone, beyond the rim", {Cone, Vec(2, -1, 0), Vec(1, 2)}, Vec(std::sqrt(2.0f))},
  }, 1);
}

// The three 2D boxes are probed at the same outside corner and expect different values: 4 for the
// plain box, 5 for the round one and 7/√2 for the chamfered one. All three must agree inside the
// box and on its outline.
TEST(DistancePrimitives, BoxesInsideOnAndOutside) {
  const float r2 = std::sqrt(2.0f), r3 = std::sqrt(3.0f);
  ExpectTable({
      {"box at (4, 5)", {Box2, Vec(4, 5), Vec(1, 1)}, Vec(4)},
      {"round box at (4, 5)", {BoxRound2, Vec(4, -5), Vec(1, 1)}, Vec(5)},
      {"chamfer box at (4, 5)", {BoxChamfer2, Vec(-4, 5), Vec(1, 1)}, Vec(7 / r2)},
      {"box inside", {Box2, Vec(0.5f, -0.25f), Vec(1, 1)}, Vec(-0.5f)},
      {"round box inside", {BoxRound2, Vec(0.5f, -0.25f), Vec(1, 1)}, Vec(-0.5f)},
      {"chamfer box inside", {BoxChamfer2, Vec(0.5f, -0.25f), Vec(1, 1)}, Vec(-0.5f)},
      {"box on the outline", {Box2, Vec(1, 0.3f), Vec(1, 2)}, Vec(0)},
      {"round box on the outline", {BoxRound2, Vec(1, 0.3f), Vec(1, 2)}, Vec(0)},
      {"chamfer box on the outline", {BoxChamfer2, Vec(1, 0.3f), Vec(1, 2)}, Vec(0)},
      {"chamfer box off a face", {BoxChamfer2, Vec(3, 0.3f), Vec(1, 2)}, Vec(2 / r2)},
      {"3D box", {Box3, Vec(4, 5, 1), Vec(1, 1, 1)}, Vec(4)},
      {"3D round box", {BoxRound3, Vec(4, 5, 3), Vec(1, 1, 1)}, Vec(std::sqrt(29.0f))},
      {"3D chamfer box", {BoxChamfer3, Vec(4, 5, 3), Vec(1, 1, 1)}, Vec(9 / r3)},
      {"3D box inside", {Box3, Vec(0.5f, -0.25f, 0.1f), Vec(1, 1, 1)}, Vec(-0.5f)},
      {"3D round box inside", {BoxRound3, Vec(0.5f, -0.25f, 0.1f), Vec(1, 1, 1)}, Vec(-0.5f)},
      {"3D chamfer box inside", {BoxChamfer3, Vec(0.5f, -0.25f, 0.1f), Vec(1, 1, 1)}, Vec(-0.5f)},
  }, 1);
}

// The expected values scale with r. The centre of the triangle lies a distance a inside the
// outline for r = 1, and a * 2.5 inside it for r = 2.5. Rows that probe a corner or an edge get
// looser tolerances because the corner coordinates are rounded.
TEST(DistancePrimitives, TriangleAndHexagon) {
  // |A| with A = (0.25, -0.144); the corners of the triangle of side r lie
  // close to the outline (the constants are rounded, so not exactly on it).
  const float a = std::hypot(0.25f, -0.144f);
  ExpectTable({
      {"triangle centre, r = 1", {Triangle, Vec(0, 0), Vec(1)}, Vec(-a)},
      {"triangle centre, r = 2.5", {Triangle, Vec(0, 0), Vec(2.5f)}, Vec(-a * 2.5f)},
      {"triangle apex, below", {Triangle, Vec(0, -0.578f * 2), Vec(2)}, Vec(0), 2e-3f},
      {"triangle right corner", {Triangle, Vec(1, 0.289f * 2), Vec(2)}, Vec(0), 2e-3f},
      {"triangle left corner", {Triangle, Vec(-1, 0.289f * 2), Vec(2)}, Vec(0), 2e-3f},
      {"triangle flat edge, above", {Triangle, Vec(0.2f, 0.289f * 2 + 0.5f), Vec(2)}, Vec(0.5f)},
      {"hexagon edge facing +x", {Hexagon, Vec(0.408f * 3, 0), Vec(3)}, Vec(0), 3e-3f},
      {"hexagon edge facing -x", {Hexagon, Vec(-0.408f * 3, 0.1f), Vec(3)}, Vec(0), 3e-3f},
      {"hexagon corner on +y", {Hexagon, Vec(0, 0.408f * 3 / std::cos(30 * Deg)), Vec(3)}, Vec(0), 5e-3f},
      {"hexagon corner on -y", {Hexagon, Vec(0, -0.408f * 3 / std::cos(30 * Deg)), Vec(3)}, Vec(0), 5e-3f},
      {"hexagon centre", {Hexagon, Vec(0, 0), Vec(3)}, Vec(-a * 3 * std::sqrt(2.0f))},
  }, 1);
}

// Expected rows are (local, cell). For example -2.6 with a cell size of 1 gives cell -3 and local
// 0.4, since -3 * 1 + 0.4 = -2.6. A point exactly at +s/2 belongs to the next cell up, which is
// why the cells are half-open.
TEST(DomainOperators, ModFoldsIntoHalfOpenCellsCentredOnMultiples) {
  ExpectTable({
      {"p = s/2 starts cell 1", {Mod1, Vec(0.5f), Vec(1)}, Vec(-0.5f, 1)},
      {"p = -s/2 starts cell 0", {Mod1, Vec(-0.5f), Vec(1)}, Vec(-0.5f, 0)},
      {"-2.6", {Mod1, Vec(-2.6f), Vec(1)}, Vec(0.4f, -3)},
      {"2.4", {Mod1, Vec(2.4f), Vec(1)}, Vec(0.4f, 2)},
      {"cells of 2", {Mod1, Vec(3.1f), Vec(2)}, Vec(-0.9f, 2)},
      {"cells of 2 on a border", {Mod1, Vec(-3), Vec(2)}, Vec(-1, -1)},
      {"vec2, one size", {Mod2, Vec(0.5f, -2.6f), Vec(1)}, Vec(-0.5f, 0.4f, 1, -3)},
      {"vec2, own sizes", {Mod2V, Vec(3.1f, -0.5f), Vec(2, 1)}, Vec(-0.9f, -0.5f, 2, 0)},
      {"vec3, one size", {Mod3, Vec(2.4f, -2.6f, 0.5f), Vec(1)}, Vec(0.4f, 0.4f, -0.5f, 2 - 300 + 10000)},
      {"vec3, own sizes", {Mod3V, Vec(3.1f, -0.5f, 7), Vec(2, 1, 4)}, Vec(-0.9f, -0.5f, -1, 2 + 0 + 20000)},
  });
  // A sweep: the local coordinate stays in [-s/2, s/2) and cell * s + local is p.
  std::vector<Call> calls;
  // The 64 points run from -11.8 to 11.51 in steps of 0.37, crossing many borders of cells of size
  // 1.5 on both sides of 0.
  for (int i = 0; i < 64; ++i) calls.push_back({Mod1, Vec(i * 0.37f - 11.8f), Vec(1.5f)});
  const std::vector<Pixel> out = Evaluate(calls);
  ASSERT_EQ(out.size(), calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_GE(out[i][0], -0.75f) << calls[i].p[0];
    EXPECT_LT(out[i][0], 0.75f) << calls[i].p[0];
    // Rebuilding p from the cell and the local coordinate checks that the fold loses nothing. The
    // 1e-5 tolerance allows for float rounding at cells up to about 8.
    EXPECT_NEAR(out[i][1] * 1.5f + out[i][0], calls[i].p[0], 1e-5f) << calls[i].p[0];
  }
}

TEST(DomainOperators, MirrorsEveryOddCellNegativeOnesIncluded) {
  // Negative cells take the floored parity (-1 and -3 are odd), so the fold is
  // continuous across every cell border, on both sides of 0.
  ExpectTable({
      {"cell 1 mirrored", {ModMirror1, Vec(1.2f), Vec(1)}, Vec(-0.2f, 1)},
      {"cell 2 kept", {ModMirror1, Vec(2.2f), Vec(1)}, Vec(0.2f, 2)},
      {"cell -1 mirrored", {ModMirror1, Vec(-1.2f), Vec(1)}, Vec(0.2f, -1)},
      {"cell -2 kept", {ModMirror1, Vec(-2.2f), Vec(1)}, Vec(-0.2f, -2)},
      {"cell -3 mirrored", {ModMirror1, Vec(-3.2f), Vec(1)}, Vec(0.2f, -3)},
      {"vec2", {ModMirror2, Vec(1.2f, -1.2f), Vec(1, 1)}, Vec(-0.2f, 0.2f, 1, -1)},
      {"vec2, own sizes", {ModMirror2, Vec(-2.4f, 2.2f), Vec(2, 1)}, Vec(0.4f, 0.2f, -1, 2)},
      {"vec3", {ModMirror3, Vec(1.2f, -1.2f, -2.2f), Vec(1, 1, 1)}, Vec(-0.2f, 0.2f, -0.2f, 1 - 100 - 20000)},
  });
  std::vector<Call> calls;
  // The borders are -3.5, -2.5, ..., 3.5. Each step adds exactly 1 to a half-integer, so the loop
  // runs exactly 8 times and adds three calls per border.
  for (float border = -3.5f; border <= 3.5f; border += 1) {
    calls.push_back({ModMirror1, Vec(border - 0.001f), Vec(1)});
    calls.push_back({ModMirror1, Vec(border + 0.001f), Vec(1)});
    calls.push_back({ModMirror2, Vec(border - 0.001f, border + 0.001f), Vec(1, 1)});
  }
  const std::vector<Pixel> out = Evaluate(calls);
  ASSERT_EQ(out.size(), calls.size());
  for (size_t i = 0; i < calls.size(); i += 3) {
    // Three calls belong to each border, and the first one sits 0.001 below it, so adding 0.001
    // back recovers the border for the message.
    const float border = calls[i].p[0] + 0.001f;
    EXPECT_NEAR(out[i][0], out[i + 1][0], 3e-3f) << "scalar fold across " << border;
    // In the vector call x lies just below the border and y just above it. With cells of 1 in both
    // directions, the two folded components must meet, just like the two scalar calls.
    EXPECT_NEAR(out[i + 2][0], out[i + 2][1], 3e-3f) << "vector fold across " << border;
  }
}

// With components set to 3, each row compares the folded point and its sector. Sector indices come
// back in 0 .. n-1 for negative angles too, so -30 degrees with 8 sectors is sector 7.
TEST(DomainOperators, PolarSectorsAndTheKaleidoscopeMirror) {
  const float b = 2;
  ExpectTable({
      {"mirror, 8: +y lands on +x", {ModPolarMirror, Polar(0, b), Vec(8)}, FromX(0, b, 0), 2e-5f},
      {"mirror, 8: 15 degrees", {ModPolarMirror, Polar(15, b), Vec(8)}, FromX(15, b, 0), 2e-5f},
      {"mirror, 8: 30 degrees is mirrored onto 15", {ModPolarMirror, Polar(30, b), Vec(8)}, FromX(15, b, 1), 2e-5f},
      {"mirror, 8: -30 degrees is mirrored onto -15", {ModPolarMirror, Polar(-30, b), Vec(8)}, FromX(-15, b, 7), 2e-5f},
      {"mirror, 8: -100 degrees in sector -2, kept", {ModPolarMirror, Polar(-100, b), Vec(8)}, FromX(-10, b, 6), 2e-5f},
      {"mirror, 8: 170 degrees in sector 4", {ModPolarMirror, Polar(170, b), Vec(8)}, FromX(-10, b, 4), 2e-5f},
      {"mirror, 8: -170 degrees in sector -4", {ModPolarMirror, Polar(-170, b), Vec(8)}, FromX(10, b, 4), 2e-5f},
      {"mirror, 0.5: components swapped", {ModPolarMirror, Vec(0.3f, 0.4f), Vec(0.5f)}, Vec(0.4f, 0.3f, 0), 2e-5f},
      {"mirror, 0.5: below too", {ModPolarMirror, Polar(-170, b), Vec(0.5f)}, FromX(-170, b, 0), 2e-5f},
      {"mirror, 2.5: 170 degrees in sector 1", {ModPolarMirror, Polar(170, b), Vec(2.5f)}, FromX(-26, b, 1), 2e-5f},
      {"mirror, 2.5: -170 degrees in sector -1", {ModPolarMirror, Polar(-170, b), Vec(2.5f)}, FromX(26, b, 1), 2e-5f},
      {"polar, 8: 30 degrees", {ModPolar, Polar(30, b), Vec(8)}, FromX(-15, b, 1), 2e-5f},
      {"polar, 8: -30 degrees", {ModPolar, Polar(-30, b), Vec(8)}, FromX(15, b, 7), 2e-5f},
      {"polar, 8: -170 degrees", {ModPolar, Polar(-170, b), Vec(8)}, FromX(10, b, 4), 2e-5f},
      {"polar, 3: 100 degrees", {ModPolar, Polar(100, b), Vec(3)}, FromX(-20, b, 1), 2e-5f},
      // Sector -1 of 3 is sector 2 (the raw remainder of a negative index is
      // not: llvmpipe's comes out as the unsigned one, 0 here).
      {"polar, 3: -100 degrees", {ModPolar, Polar(-100, b), Vec(3)}, FromX(20, b, 2), 2e-5f},
      {"mirror, 3: -100 degrees", {ModPolarMirror, Polar(-100, b), Vec(3)}, FromX(-20, b, 2), 2e-5f},
      {"polar, 0.5: components swapped", {ModPolar, Vec(0.3f, -0.4f), Vec(0.5f)}, Vec(-0.4f, 0.3f, 0), 2e-5f},
  }, 3);
  // The angle of the origin is undefined (so is its sector), the point is not.
  ExpectTable({
      {"mirror: the origin stays", {ModPolarMirror, Vec(0, 0), Vec(8)}, Vec(0, 0), 0},
      {"polar: the origin stays", {ModPolar, Vec(0, 0), Vec(8)}, Vec(0, 0), 0},
  }, 2);
}

// The rows hold (a, m.x, m.w). On a tie every operator keeps a and m at 1 rather than taking the
// candidate's 2. Difference compares a with -b, so b = -2 wins with a distance of 2.
TEST(Combinations, MaterialOperatorsKeepTheRunningValuesOnTies) {
  // (a, m.x, m.w): m starts at 1, the candidate's n is 2.
  ExpectTable({
      {"union, tie", {Union, {}, Vec(1, 1)}, Vec(1, 1, 1)},
      {"union, closer", {Union, {}, Vec(1, 0.5f)}, Vec(0.5f, 2, 2)},
      {"union, farther", {Union, {}, Vec(1, 3)}, Vec(1, 1, 1)},
      {"intersection, tie", {Intersection, {}, Vec(1, 1)}, Vec(1, 1, 1)},
      {"intersection, farther", {Intersection, {}, Vec(1, 2)}, Vec(2, 2, 2)},
      {"intersection, closer", {Intersection, {}, Vec(1, 0.5f)}, Vec(1, 1, 1)},
      {"difference, -b wins", {Difference, {}, Vec(1, -2)}, Vec(2, 2, 2)},
      {"difference, nothing", {Difference, {}, Vec(1, 0.5f)}, Vec(1, 1, 1)},
      {"difference, tie", {Difference, {}, Vec(1, -1)}, Vec(1, 1, 1)},
  }, 3);
}

// At a = b = 0 with r = 1, the chamfer blends move by √0.5 and the round ones by √2 - 1. Once |a -
// b| is at least r, every blend gives the plain min or max.
TEST(Combinations, BlendsAtTheCrossingAndFarFromIt) {
  const float h = std::sqrt(0.5f), r2 = std::sqrt(2.0f);
  ExpectTable({
      {"union chamfer at a = b = 0", {UnionChamfer, {}, Vec(0, 0, 1)}, Vec(-h)},
      {"intersection chamfer at a = b = 0", {IntersectionChamfer, {}, Vec(0, 0, 1)}, Vec(h)},
      {"difference chamfer at a = b = 0", {DifferenceChamfer, {}, Vec(0, 0, 1)}, Vec(h)},
      {"union round at a = b = 0", {UnionRound, {}, Vec(0, 0, 1)}, Vec(1 - r2)},
      {"intersection round at a = b = 0", {IntersectionRound, {}, Vec(0, 0, 1)}, Vec(r2 - 1)},
      {"difference round at a = b = 0", {DifferenceRound, {}, Vec(0, 0, 1)}, Vec(r2 - 1)},
      {"union soft at a = b", {UnionSoft, {}, Vec(0.3f, 0.3f, 1)}, Vec(0.3f - 0.25f)},
      {"union soft within r", {UnionSoft, {}, Vec(0, 0.5f, 1)}, Vec(-0.0625f)},
      {"union soft at |a - b| = r", {UnionSoft, {}, Vec(0, -1, 1)}, Vec(-1)},
      {"union soft far apart", {UnionSoft, {}, Vec(3, 5, 1)}, Vec(3)},
      {"union round far apart", {UnionRound, {}, Vec(3, 5, 1)}, Vec(3)},
      {"intersection round far apart", {IntersectionRound, {}, Vec(-3, -5, 1)}, Vec(-3)},
      {"difference round: a minus b", {DifferenceRound, {}, Vec(-3, 5, 1)}, Vec(-3)},
      {"difference chamfer: inside b", {DifferenceChamfer, {}, Vec(-3, -2, 0.5f)}, Vec(2)},
  }, 1);
}

// Each parameter set runs a sweep of field values, then the expected column tops of five cells,
// then probes placed at those tops.
TEST(Greeble, ColumnsOfNoiseHeightWithinTheirBounds) {
  struct Params {
    float h, f;
  };
  // h and f are passed as q.x and q.y, so GreebleTop computes the top as h * pow(noise, f).
  const Params params[] = {{10, 4}, {4, 1}, {2, 2}};
  for (const Params& g : params) {
    std::vector<Call> calls;
    for (int i = 0; i < 200; ++i) {
      // The sweep covers x and z in [-3, 3) and y in [-1, h + 1), so it includes points above the
      // plane y = h.
      const Pixel p = Vec(std::fmod(i * 0.731f, 6.0f) - 3, std::fmod(i * 0.377f, g.h + 2) - 1,
                          std::fmod(i * 1.173f, 6.0f) - 3);
      calls.push_back({Greeble, p, Vec(g.h, g.f)});
    }
    // Column tops of a few cells, then the field just above and below them at
    // the cell centre and just inside the column's side.
    const float cells[][2] = {{0, 0}, {1, 0}, {-2, 3}, {5, -1}, {-7, -7}};
    // The index in the combined result where the column tops begin.
    const size_t sweep = calls.size();
    for (const auto& c : cells) calls.push_back({GreebleTop, Vec(c[0], 0, c[1]), Vec(g.h, g.f)});
    const std::vector<Pixel> tops = Evaluate(calls);
    ASSERT_EQ(tops.size(), calls.size());
    for (size_t i = 0; i < sweep; ++i) {
      const Pixel& p = calls[i].p;
      // This is the Chebyshev distance in xz from the nearest whole-number cell centre, within [0,
      // 0.5]. It is 0 at a centre and 0.5 on a cell border.
      const float bounds = std::max(std::abs(p[0] - std::round(p[0])), std::abs(p[2] - std::round(p[2])));
      const float d = tops[i][0];
      const std::string where = "h " + std::to_string(g.h) + ", f " + std::to_string(g.f) + " at " + Show(p);
      // The field is never below p.y - h, so a point that lies above the plane y = h is never
      // reported inside.
      EXPECT_GE(d, p[1] - g.h - 1e-6f) << where;
      if (p[1] < g.h) {
        // Below the plane, the field is at most 0.6 - bounds, which is 0.6 at a cell centre and
        // 0.1 on a cell border.
        EXPECT_LE(d, 0.6f - bounds + 1e-5f) << where;
      }
    }
    std::vector<Call> probes;
    for (size_t c = 0; c < std::size(cells); ++c) {
      const float top = tops[sweep + c][0];
      // Each top must lie between the floor at 0 and the plane at h.
      EXPECT_GE(top, 0.0f);
      EXPECT_LE(top, g.h);
      // This probe sits 0.1 above the top at the cell centre. The next one sits 0.2 below the top,
      // 0.3 off the centre in x and 0.1 off it in z, so 0.15 inside the column's side in x.
      probes.push_back({Greeble, Vec(cells[c][0], top + 0.1f, cells[c][1]), Vec(g.h, g.f)});
      probes.push_back({Greeble, Vec(cells[c][0] + 0.3f, top - 0.2f, cells[c][1] - 0.1f), Vec(g.h, g.f)});
    }
    // All the probes for this parameter set run in a single draw. The even results are the probes
    // above a top and the odd results are the probes inside a column.
    const std::vector<Pixel> out = Evaluate(probes);
    ASSERT_EQ(out.size(), probes.size());
    for (size_t c = 0; c < std::size(cells); ++c) {
      const float top = tops[sweep + c][0];
      const std::string where = "h " + std::to_string(g.h) + ", cell " + std::to_string(c);
      // Above the top at the centre: 0.1, unless the plane y = h is nearer from above.
      EXPECT_NEAR(out[2 * c][0], std::max(top + 0.1f - g.h, 0.1f), 1e-5f) << where;
      // Inside the column, 0.15 from its side and 0.2 below its top.
      EXPECT_NEAR(out[2 * c + 1][0], std::max(top - 0.2f - g.h, -0.15f), 1e-5f) << where;
    }
  }
}
