// The door object: fDoor's leaves, groove, boss and rings at several
// openings and ring settings, DoorMaterial's stripes, and the uniforms'
// initial values, all by the real GLSL.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "scene_cases.h"

namespace {

// These sources are compiled for every door case in this order, and `fDoor` and `DoorMaterial` are
// called from the case bodies.
const std::vector<const char*> DoorProgram = {CommonHeader, NoiseLibrary, DistanceLibrary, DoorObject};

// One point to evaluate `fDoor` at, with its expected distance, id and payload.
struct DoorCase {
  const char* name;
  Pixel p;         // door-local point
  float distance;
  float id;        // 2 for leaves, disc and hub; -1 for the rings
  Pixel payload;   // expected m.xyz; ignored when w is 1
};

// All cases in a group share one shader run, so they share the opening and ring uniforms.
struct DoorGroup {
  float opening;          // uDoorAnimation
  Pixel rings;            // uDoorRingAnim, or w = 1 to keep the initial value
  std::vector<DoorCase> cases;
};

// The slope factor of the 45-degree groove walls. A point 0.5 inside the groove along z lies 0.5 *
// R2 from the wall.
const float R2 = std::sqrt(0.5f);
// Its w of 1 tells `RunDoorGroup` to skip the payload check.
const Pixel Any = {0, 0, 0, 1};
// The payload a ring hit must report. It equals the initial value of `uDoorColor` checked in the
// last test, and its w of 0 means it is always compared.
const Pixel DoorColour = {0.1f, 2.0f, 1.0f, 0};

// Each case becomes one argument. Output 0 carries the distance in x and m.w (the id) in y, and
// output 1 carries the full m.
void RunDoorGroup(const DoorGroup& group) {
  CaseRun run;
  run.fragments = DoorProgram;
  run.body = "vec4 m; float d = fDoor(arg(0).xyz, m); outColor0 = vec4(d, m.w, 0.0, 0.0); outColor1 = m;";
  run.outputs = 2;
  run.uniforms = [&group](GLuint program) {
    SetUniform(program, "uDoorAnimation", group.opening);
    // With w = 1 nothing is uploaded, so the shader keeps its initial value of (1000, 0, 0.5).
    if (group.rings[3] != 1) SetUniform(program, "uDoorRingAnim", group.rings[0], group.rings[1], group.rings[2]);
  };
  std::vector<CaseArgs> cases;
  for (const DoorCase& c : group.cases) cases.push_back({c.p});
  const auto out = EvaluateCaseOutputs(run, cases);
  ASSERT_EQ(out.size(), 2u);
  for (size_t i = 0; i < cases.size(); ++i) {
    const DoorCase& c = group.cases[i];
    const std::string name = "opening " + std::to_string(group.opening) + ": " + c.name;
    EXPECT_NEAR(out[0][i][0], c.distance, 1e-5f) << name << ": distance";
    // The id is compared exactly, because ids are whole numbers such as 2 and -1.
    EXPECT_EQ(out[0][i][1], c.id) << name << ": id";
    // Only three components are compared, since m.w is the id already checked from output 0.
    if (c.payload[3] != 1) ExpectNear(out[1][i], c.payload, 1e-6f, name + ": payload", 3);
  }
}

}  // namespace

TEST(Door, LeavesMeetWithAVGrooveWhenShutAndPartWhenOpen) {
  RunDoorGroup({0, {0, 0, 0, 1},
                {
                    {"the seam is closed through |z| <= 1", {0, 10, 0.5f, 0}, 0, 2, {0, 10, 0.5f, 0}},
                    {"groove bottom at |z| = 1", {0, 10, 1, 0}, 0, 2, Any},
                    {"groove wall", {0.5f, 10, 1.5f, 0}, 0, 2, Any},
                    {"groove edge on the face", {1, 10, -2, 0}, 0, 2, Any},
                    {"inside the groove", {0, 10, 1.5f, 0}, 0.5f * R2, 2, Any},
                    {"inside the first leaf", {3, 10, 1.5f, 0}, -0.5f, 2, {3, 10, 1.5f, 0}},
                    {"inside the second leaf: its own frame", {-3, 10, 1.5f, 0}, -0.5f, 2, {-3, 10, 1.5f, 0}},
                    {"top of the hub", {0, 0, 5.5f, 0}, 0, 2, {0, 0, 5.5f, 0}},
                    {"the hub's bevelled rim", {2, 0, 5.5f, 0}, 0.25f * R2, 2, Any},
                    {"disc side, no shell", {4, 0, 3, 0}, 0, 2, Any},
                    {"ring on the front face", {2, 0, 4, 0}, -0.5f, -1, DoorColour},
                    {"ring on the back face", {-2, 0, -4, 0}, -0.5f, -1, DoorColour},
                    {"disc face between hub and rim", {3, 0, 4, 0}, 0, 2, Any},
                }});
  // At opening 4 the leaves and hub shift by 4, and the payloads are in the moved part's own
  // frame. The point -6 on the second leaf reports -2, and the top of the hub at x = 4 reports x =
  // 0.
  RunDoorGroup({4, {0, 0, 0, 1},
                {
                    {"the middle of the gap", {0, 10, 0, 0}, 4, 2, Any},
                    {"the boss rim in the gap", {0, 0, 0, 0}, 0, 2, {-4, 0, 0, 0}},
                    {"top of the moved hub", {4, 0, 5.5f, 0}, 0, 2, {0, 0, 5.5f, 0}},
                    {"inside the second leaf", {-6, 10, 0, 0}, -2, 2, {-2, 10, 0, 0}},
                    {"the ring moves with the hub", {6, 0, 4, 0}, -0.5f, -1, DoorColour},
                }});
  // Below 0 the leaves overlap and the groove grows shallower: 0.75 deep at
  // -0.25, gone at -1; the boss moves to negative x.
  RunDoorGroup({-0.25f, {0, 0, 0, 1},
                {
                    {"groove bottom at |z| = 1.25", {0, 10, 1.25f, 0}, 0, 2, Any},
                    {"closed below it", {0, 10, 1.1f, 0}, (-0.25f - 0.9f + 1) * R2, 2, Any},
                    {"top of the hub", {-0.25f, 0, 5.5f, 0}, 0, 2, {0, 0, 5.5f, 0}},
                }});
  // At -1 the groove is gone, so the seam is a flat face at z = 2 and a point 0.5 above it lies
  // 0.5 away.
  RunDoorGroup({-1, {0, 0, 0, 1},
                {
                    {"flat face over the seam", {0, 10, 2, 0}, 0, 2, Any},
                    {"above the face", {0, 10, 2.5f, 0}, 0.5f, 2, Any},
                    {"top of the hub", {-1, 0, -5.5f, 0}, 0, 2, {0, 0, -5.5f, 0}},
                }});
}

// The three components of `uDoorRingAnim` act as spacing, phase and tube radius. Spacing 0.5 puts
// rings at radii 2.5, 3 and 3.5, and a point on a ring lies -0.02 away, the tube. Spacing 5 with
// tube 0.5 leaves only the hub's ring, as the initial values do.
TEST(Door, RingsFollowTheirSpacingPhaseAndTube) {
  RunDoorGroup({0, {0.5f, 0, 0.02f, 0},
                {
                    {"X 0.5: ring at radius 2.5", {2.5f, 0, 4, 0}, -0.02f, -1, DoorColour},
                    {"X 0.5: ring at radius 3", {0, 3, 4, 0}, -0.02f, -1, DoorColour},
                    {"X 0.5: ring at radius 3.5", {-3.5f, 0, -4, 0}, -0.02f, -1, DoorColour},
                    {"X 0.5: the disc face between rings", {2.75f, 0, 4, 0}, 0, 2, Any},
                    {"X 0.5: the disc's side glows", {4, 0, 3, 0}, -0.02f, -1, DoorColour},
                }});
  RunDoorGroup({0, {5, 0, 0.5f, 0},
                {
                    {"X 5: the hub's ring as with the initial values", {2, 0, 4, 0}, -0.5f, -1, DoorColour},
                    {"X 5: no ring at 3.5", {3.5f, 0, 4, 0}, 0, 2, Any},
                    {"X 5: no shell", {4, 0, 3, 0}, 0, 2, Any},
                }});
  // A phase of 0.25 with spacing 1 shifts the rings from whole radii to 2.75, and removes the ring
  // at the hub.
  RunDoorGroup({0, {1, 0.25f, 0.02f, 0},
                {
                    {"phase 0.25: ring at 2.75", {2.75f, 0, 4, 0}, -0.02f, -1, DoorColour},
                    {"phase 0.25: ring at 2.75, other side", {0, -2.75f, -4, 0}, -0.02f, -1, DoorColour},
                    {"phase 0.25: none at the hub", {2, 0, 4, 0}, 0, 2, Any},
                }});
}

TEST(Door, MaterialStripesAndUniformDefaults) {
  // arg(0): the hit's material id. Out: (handled, albedo, reflectivity, blur),
  // then the fields that must stay 0.
  CaseRun run;
  run.fragments = DoorProgram;
  // Every field starts at -9, so any field `DoorMaterial` fails to write shows up in the outputs.
  run.body =
      "Material m = Material(vec3(-9.0), vec3(-9.0), -9.0, -9.0, -9.0, -9.0, -9.0);\n"
      "bool door = DoorMaterial(Hit(1.0, vec3(0.0), vec3(0.0, 1.0, 0.0), arg(0)), m);\n"
      "outColor0 = door ? vec4(1.0, m.albedo.x, m.reflectivity, m.blur) : vec4(0.0);\n"
      "outColor1 = door ? vec4(length(m.additive), m.specularity, m.roughness, m.metallicity) : vec4(0.0);\n"
      "outColor2 = door ? vec4(m.albedo - m.albedo.x, 0.0) : vec4(0.0);";
  run.outputs = 3;
  const float halfPi = 1.5707964f;
  struct Case {
    const char* name;
    Pixel id;
    Pixel expected;
  };
  // Only id.w = 2 is handled as the door. The stripe follows sin(x + y) of id.xy: 0.55 is bright
  // (albedo 1.5) and 0.45 is dark (0.2), so the cut lies between them. z has no effect.
  const Case table[] = {
      {"x + y = pi/2: bright", {halfPi - 0.3f, 0.3f, 5, 2}, {1, 1.5f, 0.05f, 1}},
      {"x + y = 0: dark", {0.3f, -0.3f, 5, 2}, {1, 0.2f, 0.05f, 1}},
      {"sin(x + y) = 0.55: bright", {0.5823642f, 0, 0, 2}, {1, 1.5f, 0.05f, 1}},
      {"sin(x + y) = 0.45: dark", {0.2f, 0.2667653f, 0, 2}, {1, 0.2f, 0.05f, 1}},
      {"x + y = pi: dark (sin 0)", {3.1415927f, 0, 0, 2}, {1, 0.2f, 0.05f, 1}},
      {"x + y = 2pi + pi/2: the stripes repeat", {6.2831855f + halfPi, 0, 0, 2}, {1, 1.5f, 0.05f, 1}},
      {"emissive id -1: not the door", {halfPi, 0, 0, -1}, {0, 0, 0, 0}},
      {"wall id 1: not the door", {halfPi, 0, 0, 1}, {0, 0, 0, 0}},
      {"id 0: not the door", {halfPi, 0, 0, 0}, {0, 0, 0, 0}},
  };
  std::vector<CaseArgs> cases;
  for (const Case& c : table) cases.push_back({c.id});
  const auto out = EvaluateCaseOutputs(run, cases);
  ASSERT_EQ(out.size(), 3u);
  for (size_t i = 0; i < cases.size(); ++i) {
    ExpectNear(out[0][i], table[i].expected, 1e-6f, table[i].name);
    ExpectNear(out[1][i], {0, 0, 0, 0}, 0, std::string(table[i].name) + ": no emission, specularity, roughness, metallicity");
    // `albedo - albedo.x` is zero only when all three channels are equal.
    ExpectNear(out[2][i], {0, 0, 0, 0}, 0, std::string(table[i].name) + ": grey albedo");
  }

  // Nothing uploaded: the initial values.
  run.body = "outColor0 = vec4(uDoorAnimation, uDoorColor); outColor1 = vec4(uDoorRingAnim, 0.0);";
  run.outputs = 2;
  // A single case with no arguments, so only pixel 0 of each output is read.
  const auto initial = EvaluateCaseOutputs(run, {{}});
  ASSERT_EQ(initial.size(), 2u);
  ExpectNear(initial[0][0], {0, 0.1f, 2, 1}, 0, "uDoorAnimation, uDoorColor");
  ExpectNear(initial[1][0], {1000, 0, 0.5f, 0}, 0, "uDoorRingAnim");
}
