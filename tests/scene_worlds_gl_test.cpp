// The three worlds, evaluated by their real fragments in the programs the demo
// builds (header, configuration, libraries, door, world, tracer): fields with
// their material ids, materials, lighting and fog, and the uniforms that
// steer them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "scene_cases.h"

namespace {

enum World { A, B, C };

std::vector<const char*> WorldProgram(World w) {
  const char* config[] = {WorldAConfig, WorldBConfig, WorldCConfig};
  const char* field[] = {WorldAField, WorldBField, WorldCField};
  return {CommonHeader, config[w], NoiseLibrary, DistanceLibrary, DoorObject, field[w], TracerLibrary};
}

// The field at arg(0): (distance, id) and the material vector.
const char* const FieldBody =
    "vec4 m; float d = fField(arg(0).xyz, m); outColor0 = vec4(d, m.w, 0.0, 0.0); outColor1 = m;";

// GetMaterial of a hit at arg(0) with normal arg(1) and id arg(2).
const char* const MaterialBody =
    "Material m = GetMaterial(Hit(1.0, arg(0).xyz, arg(1).xyz, arg(2)));\n"
    "outColor0 = vec4(m.albedo, m.specularity);\n"
    "outColor1 = vec4(m.additive, m.roughness);\n"
    "outColor2 = vec4(m.reflectivity, m.blur, m.metallicity, 0.0);";

// Lighting at arg(0) with normal arg(1), seen head-on, material albedo arg(2),
// (specularity, roughness) in arg(3).
const char* const LightingBody =
    "vec3 N = arg(1).xyz;\n"
    "Material mat = Material(arg(2).rgb, vec3(0.0), arg(3).x, arg(3).y, 0.0, 0.0, 0.0);\n"
    "LightData data = LightData(Ray(arg(0).xyz + N, -N), Hit(1.0, arg(0).xyz, N, vec4(0.0)), mat);\n"
    "outColor0 = vec4(Lighting(data), 0.0);";

std::vector<std::vector<Pixel>> RunWorld(World w, const std::string& body, const std::vector<CaseArgs>& cases,
                                         int outputs, std::function<void(GLuint)> uniforms = {},
                                         std::vector<GLuint> textures = {}) {
  CaseRun run;
  run.fragments = WorldProgram(w);
  run.prelude = "";  // the tracer brings the one-argument field
  run.body = body;
  run.outputs = outputs;
  run.uniforms = std::move(uniforms);
  run.textures = std::move(textures);
  return EvaluateCaseOutputs(run, cases);
}

// A 2 x 1 texture with red (left, right) for World C's flicker on unit 3,
// repeating like the demo's noise texture.
GLuint RedTexture(float left, float right) {
  const GLuint texture = MakeFloatTexture(2, 1, {left, 0, 0, 0, right, 0, 0, 0});
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  return texture;
}

const float R2 = std::sqrt(0.5f);
const float R3 = std::sqrt(1.0f / 3);

}  // namespace

// ---- World C ----

TEST(WorldC, LoopColoursFollowTheDoorAndTheCellParity) {
  const Pixel door = {0.1f, 2, 1, 0}, even = {8, 0.8f, 16, 0}, odd = {0.8f, 8, 16, 0};
  struct Point {
    const char* name;
    Pixel p;
    bool odd;
  };
  const Point points[] = {
      {"cell 0", {1.4f, 0, 0, 0}, false},       {"cell 0, upper end", {0, 0, 9.99f, 0}, false},
      {"cell 1 from z = 10", {0, 0, 10, 0}, true}, {"cell -1", {0, 0, -20, 0}, true},
      {"cell -2", {0, 0, -40, 0}, false},      {"cell 11, the door's plane", {0, 0, 220, 0}, true},
  };
  std::vector<CaseArgs> cases;
  for (const Point& p : points) cases.push_back({p.p});
  const GLuint texture = RedTexture(0.5f, 0.5f);
  for (float opening : {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f}) {
    const auto out = RunWorld(C, "vec3 c; float d = fEmissive(arg(0).xyz, c); outColor0 = vec4(c, d);", cases, 1,
                              [opening](GLuint program) { SetUniform(program, "uDoorAnimation", opening); },
                              {texture, texture, texture});
    ASSERT_EQ(out.size(), 1u);
    for (size_t i = 0; i < cases.size(); ++i) {
      const Pixel own = points[i].odd ? odd : even;
      const float w = std::clamp(opening, 0.0f, 1.0f);
      Pixel expected = {0, 0, 0, 0};
      for (int c = 0; c < 3; ++c) expected[c] = door[c] + (own[c] - door[c]) * w;
      ExpectNear(out[0][i], expected, 1e-5f, "opening " + std::to_string(opening) + ", " + points[i].name, 3);
    }
  }
  glDeleteTextures(1, &texture);
}

TEST(WorldC, LoopsAreThinTubesAroundARandomRectangle) {
  // Cell 0: h2(0) = (0, 0), so the half-extents are (1, 1) and the tie gives
  // the 4 to y: (1, 5). The tube runs 0.4 outside it with radius 0.01.
  const float c = 0.4f * R2;
  struct Case {
    const char* name;
    Pixel p;
    float distance;
  };
  const Case table[] = {
      {"on the right side", {1.4f, 0, 0, 0}, -0.01f},
      {"on the top side", {0, 5.4f, 0, 0}, -0.01f},
      {"on the rounded corner", {-1 - c, 5 + c, 0, 0}, -0.01f},
      {"half a unit along z", {1.4f, 0, 0.5f, 0}, 0.49f},
      {"inside the rectangle", {0, 0, 0, 0}, 1.39f},
  };
  std::vector<CaseArgs> cases;
  for (const Case& t : table) cases.push_back({t.p});
  const GLuint texture = RedTexture(0.5f, 0.5f);
  const auto out = RunWorld(C, "outColor0 = vec4(fEmissive(arg(0).xyz));", cases, 1, {}, {texture, texture, texture});
  ASSERT_EQ(out.size(), 1u);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_NEAR(out[0][i][0], table[i].distance, 2e-6f) << table[i].name;
  glDeleteTextures(1, &texture);
}

TEST(WorldC, FlickerRaisesTheNoiseTextureToTheFourthAndFollowsTheBeat) {
  // The loop of cell 0 with the door open (own colour (8, 0.8, 16)). The
  // texture's left texel holds 0.2, its right one 0.8; the first coordinate
  // is uBeats / width x 32, so these beats land on the texel centres.
  const int width = 3;
  const GLuint texture = RedTexture(0.2f, 0.8f);
  struct Case {
    float flicker, beats, factor;
  };
  const Case table[] = {
      {0, 0.75f * width / 32, 1},
      {1, 0.25f * width / 32, 0.0016f},
      {1, 0.75f * width / 32, 0.4096f},
      {0.9f, 0.75f * width / 32, 0.1f + 0.9f * 0.4096f},
  };
  const std::vector<CaseArgs> cases(width, CaseArgs{{1.4f, 0, 0, 0}});
  for (const Case& c : table) {
    const auto out = RunWorld(C, "vec3 c; fEmissive(arg(0).xyz, c); outColor0 = vec4(c, 0.0);", cases, 1,
                              [&c](GLuint program) {
                                SetUniform(program, "uDoorAnimation", 1.0f);
                                SetUniform(program, "uFlicker", c.flicker);
                                SetUniform(program, "uBeats", c.beats);
                              },
                              {texture, texture, texture});
    ASSERT_EQ(out.size(), 1u);
    ExpectNear(out[0][0], {8 * c.factor, 0.8f * c.factor, 16 * c.factor, 0}, 1e-4f,
               "flicker " + std::to_string(c.flicker) + " at beat " + std::to_string(c.beats), 3);
  }
  glDeleteTextures(1, &texture);

  // The second coordinate is cell / height x 8: with a height of 32 the odd
  // cells 1, 3 and -1 read v = 0.25, 0.75 and (wrapped) 0.75 of a texture
  // whose two rows hold 0.2 and 0.8.
  const GLuint rows = MakeFloatTexture(1, 2, {0.2f, 0, 0, 0, 0.8f, 0, 0, 0});
  glBindTexture(GL_TEXTURE_2D, rows);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  const auto cells = RunWorld(C, "vec3 c; fEmissive(arg(0).xyz, c); outColor0 = vec4(c, 0.0);",
                              {{{0, 0, 20, 0}}, {{0, 0, 60, 0}}, {{0, 0, -20, 0}}}, 1,
                              [](GLuint program) {
                                SetUniform(program, "uDoorAnimation", 1.0f);
                                SetUniform(program, "uFlicker", 1.0f);
                                SetUniform(program, "uResolution", 32.0f, 32.0f);
                              },
                              {rows, rows, rows});
  ASSERT_EQ(cells.size(), 1u);
  const float factors[] = {0.0016f, 0.4096f, 0.4096f};
  for (int i = 0; i < 3; ++i)
    ExpectNear(cells[0][i], {0.8f * factors[i], 8 * factors[i], 16 * factors[i], 0}, 1e-4f, "cell " + std::to_string(i), 3);
  glDeleteTextures(1, &rows);
}

TEST(WorldC, FieldIsAnOctagonalTunnelWithTheDoorAtTwoHundredTwenty) {
  // The wall's chamfer metric: on a flat side the value is 1/sqrt 2 of the
  // distance to the wall at 5 (1 + sqrt 2) = 12.07.
  const float flatSide = 5 * (1 + 1 / R2);
  struct Case {
    const char* name;
    Pixel p;
    float opening, distance, id;
    Pixel payload;  // w = 1: not checked
  };
  const Case table[] = {
      {"inside, near the flat side", {11, 0, 110, 0}, 0, (flatSide - 11) * R2, 1, {11, 0, 110, 0}},
      {"inside, near a diagonal side", {8, -8, 110, 0}, 0, (flatSide - 11) * R2, 1, {8, -8, 110, 0}},
      {"outside: solid", {0, 13, 110, 0}, 0, (flatSide - 13) * R2, 1, {0, 13, 110, 0}},
      {"before the shut door", {3, 10, 217.5f, 0}, 0, 0.5f, 2, {3, 10, -2.5f, 0}},
      {"behind the shut door", {3, -10, 223, 0}, 0, 1, 2, {3, -10, 3, 0}},
      {"the open door has left the tunnel", {0, 10, 217.5f, 0}, 18.43024f, 1.4644661f, 1, {0, 10, 217.5f, 0}},
      {"a loop wins over the wall", {1.4f, 0, 0, 0}, 0, -0.01f, -1, {0.1f, 2, 1, 0}},
  };
  const GLuint texture = RedTexture(0.5f, 0.5f);
  for (const Case& c : table) {
    const auto out = RunWorld(C, FieldBody, {{c.p}}, 2,
                              [&c](GLuint program) { SetUniform(program, "uDoorAnimation", c.opening); },
                              {texture, texture, texture});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(out[0][0][0], c.distance, 1e-5f) << c.name;
    EXPECT_EQ(out[0][0][1], c.id) << c.name;
    if (c.payload[3] != 1) ExpectNear(out[1][0], c.payload, 1e-5f, std::string(c.name) + ": payload", 3);
  }
  glDeleteTextures(1, &texture);
}

TEST(WorldC, MaterialsFog) {
  const auto materials = RunWorld(C, MaterialBody,
                                  {{{0, -12, 50, 0}, {0, 1, 0, 0}, {0, -12, 50, 1}},
                                   {{0, 0, 0, 0}, {1, 0, 0, 0}, {3, 4, 5, -1}},
                                   {{0, 0, 0, 0}, {0, 0, -1, 0}, {1.5707964f, 0, -2, 2}}},
                                  3);
  ASSERT_EQ(materials.size(), 3u);
  const char* names[] = {"wall", "loop", "door"};
  const Pixel expected[3][3] = {
      {{0.2f, 0.2f, 0.2f, 0}, {0, 0, 0, 0}, {0.25f, 1, 0, 0}},
      {{0, 0, 0, 0}, {3, 4, 5, 0}, {0, 0, 0, 0}},
      {{1.5f, 1.5f, 1.5f, 0}, {0, 0, 0, 0}, {0.05f, 1, 0, 0}},
  };
  for (int i = 0; i < 3; ++i)
    for (int o = 0; o < 3; ++o) ExpectNear(materials[o][i], expected[i][o], 1e-6f, std::string(names[i]) + ", output " + std::to_string(o));

  // Fog: FogRemap at f = 0.5 and 1, FogColor, for three modes.
  for (float mode : {0.0f, 0.5f, 1.0f}) {
    const auto fog = RunWorld(C,
                              "Ray r = Ray(vec3(0.0), vec3(0.0, 0.0, 1.0));\n"
                              "outColor0 = vec4(FogRemap(0.5), FogRemap(1.0), FogColor(r, 0.5).r, FogColor(r, 1.0).g);",
                              {{}}, 1, [mode](GLuint program) { SetUniform(program, "uFogMode", mode); });
    ASSERT_EQ(fog.size(), 1u);
    ExpectNear(fog[0][0], {0.5f + (0.0625f - 0.5f) * mode, 1, mode, mode}, 1e-6f, "fog mode " + std::to_string(mode));
  }
}

TEST(WorldC, DoorLightsInTheDarkModeAndTheSunFromOneThousandthOn) {
  // A floor point before the door, facing up. With the door open and a
  // flicker texture of 0 the loops are dark, so only the door lights (at
  // (+-4, 10, 215), colour x 10, inverse square) or the sun remain. The sun
  // is shadowed by the tunnel's ceiling, so a diffuse surface gets nothing
  // from it while a fully rough specular one gets it unshadowed.
  const GLuint dark = RedTexture(0, 0);
  const CaseArgs diffuse = {{0, -12, 215, 0}, {0, 1, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}};
  const CaseArgs rough = {{0, -12, 215, 0}, {0, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 0, 0}};
  auto lighting = [&](float mode) {
    const auto out = RunWorld(C, LightingBody, {diffuse, rough}, 1,
                              [mode](GLuint program) {
                                SetUniform(program, "uFogMode", mode);
                                SetUniform(program, "uDoorAnimation", 1.0f);
                                SetUniform(program, "uFlicker", 1.0f);
                                SetUniform(program, "uDoorColor", 1.0f, 2.0f, 3.0f);
                              },
                              {dark, dark, dark});
    EXPECT_EQ(out.size(), 1u);
    return out.empty() ? std::vector<Pixel>(2) : out[0];
  };
  const float perLight = 10 * (22 / std::sqrt(500.0f)) / 500;
  for (float mode : {0.0f, 0.0009f}) {
    ExpectNear(lighting(mode)[0], {perLight * 2, perLight * 4, perLight * 6, 0}, 1e-6f,
               "door lights at fog mode " + std::to_string(mode), 3);
  }
  const auto half = lighting(0.5f), full = lighting(1.0f), least = lighting(0.001f);
  ExpectNear(least[0], {0, 0, 0, 0}, 0, "no door lights from 0.001; the sun is shadowed", 3);
  ExpectNear(full[0], {0, 0, 0, 0}, 0, "a diffuse surface under the ceiling: no sun", 3);
  EXPECT_GT(full[1][0], 0.0f) << "the rough specular sun";
  ExpectNear(full[1], {2 * half[1][0], 2 * half[1][1], 2 * half[1][2], 0}, 1e-5f * full[1][0], "the sun scales with the mode", 3);
  glDeleteTextures(1, &dark);

  // The loop light: the cell 0 loop (door shut: the door's colour), seen from
  // 0.49 away, not times the albedo, falling off with (1 + d)^3.
  const GLuint steady = RedTexture(0.5f, 0.5f);
  const auto loop = RunWorld(C, LightingBody, {{{1.9f, 0, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}, 1,
                             [](GLuint program) {
                               SetUniform(program, "uFogMode", 1.0f);
                               SetUniform(program, "uDoorColor", 1.0f, 2.0f, 3.0f);
                             },
                             {steady, steady, steady});
  ASSERT_EQ(loop.size(), 1u);
  const float k = 1 / std::pow(1.49f, 3.0f);
  ExpectNear(loop[0][0], {k, 2 * k, 3 * k, 0}, 2e-3f * k, "the loop's light", 3);
  glDeleteTextures(1, &steady);
}

// ---- World A ----

TEST(WorldA, FieldIsSymmetricAboutTheYzPlane) {
  const Pixel points[] = {{30, -30, -20, 0}, {12, 3, 150, 0},  {80, 20, 220, 0},   {55, -8, 40, 0},
                          {5, 25, -150, 0},  {20, 3, 1, 0},    {100, 60, -333, 0}, {41.3f, 7.7f, 1234.5f, 0}};
  std::vector<CaseArgs> cases;
  for (const Pixel& p : points) {
    cases.push_back({p});
    cases.push_back({{-p[0], p[1], p[2], 0}});
  }
  const float origin[3] = {7, 30, 15}, angles[3] = {0, 0, 0};
  const Camera camera = MakeCamera(origin, angles, 16, 9);
  const auto out = RunWorld(A, FieldBody, cases, 2, [&](GLuint program) {
    SendCamera(program, camera);
    SetUniform(program, "uDoorAnimation", 0.0f);
  });
  ASSERT_EQ(out.size(), 2u);
  for (size_t i = 0; i < cases.size(); i += 2) {
    const std::string name = "x = +-" + std::to_string(cases[i][0][0]) + ", z = " + std::to_string(cases[i][0][2]);
    EXPECT_EQ(out[0][i][0], out[0][i + 1][0]) << name;
    ExpectNear(out[1][i], out[1][i + 1], 0, name + ": material");
  }
}

TEST(WorldA, BandsBulgeInwardsInEvenCellsAndOutwardsInOddOnesWithTheirDoors) {
  // Deep below the tunnels (y = -30) the pillars' gaps leave at most
  // 0.05 x 0.9 x 5 where the city stands; elsewhere the footprint keeps the
  // field large.
  struct Case {
    const char* name;
    Pixel p;
    bool city;
  };
  const Case footprint[] = {
      {"even cell, bulge towards the middle", {30, -30, -20, 0}, true},
      {"even cell, bulge reaches |x| = 8", {-8, -30, -20, 0}, true},
      {"even cell, empty at |x| = 5", {5, -30, -20, 0}, false},
      {"even cell, nothing outside the band", {-80, -30, -20, 0}, false},
      {"odd cell, bulge outwards", {80, -30, 220, 0}, true},
      {"odd cell, nothing inside", {-30, -30, 180, 0}, false},
      {"odd cell -1, bulge outwards", {-80, -30, -180, 0}, true},
      {"the band itself", {-55, -30, 95, 0}, true},
  };
  std::vector<CaseArgs> cases;
  for (const Case& c : footprint) cases.push_back({c.p});
  const auto out = RunWorld(A, FieldBody, cases, 2);
  ASSERT_EQ(out.size(), 2u);
  for (size_t i = 0; i < cases.size(); ++i) {
    if (footprint[i].city) {
      EXPECT_LE(out[0][i][0], 0.225f) << footprint[i].name;
      EXPECT_EQ(out[0][i][1], 0.0f) << footprint[i].name << ": a city block";
    } else {
      EXPECT_GT(out[0][i][0], 1.0f) << footprint[i].name;
    }
  }

  // Doors on the cross tunnel's axis at |x| = 20 in even cells and 90 in odd
  // ones, clipped to the tunnel: shut, a point 1 into the first leaf.
  const Pixel doors[] = {{20, 3, 1, 0}, {-20, 3, 1, 0}, {90, 3, 201, 0}, {-90, 3, -199, 0}};
  const Pixel noDoors[] = {{90, 3, 1, 0}, {20, 3, 201, 0}};
  for (float opening : {0.0f, 20.0f}) {
    std::vector<CaseArgs> doorCases;
    for (const Pixel& p : doors) doorCases.push_back({p});
    for (const Pixel& p : noDoors) doorCases.push_back({p});
    const auto d = RunWorld(A, FieldBody, doorCases, 2,
                            [opening](GLuint program) { SetUniform(program, "uDoorAnimation", opening); });
    ASSERT_EQ(d.size(), 2u);
    for (size_t i = 0; i < doorCases.size(); ++i) {
      const std::string name = "opening " + std::to_string(opening) + " at x = " + std::to_string(doorCases[i][0][0]) +
                               ", z = " + std::to_string(doorCases[i][0][2]);
      if (opening == 0 && i < std::size(doors)) {
        EXPECT_NEAR(d[0][i][0], -1.0f, 1e-5f) << name;
        EXPECT_EQ(d[0][i][1], 2.0f) << name;
      } else {
        EXPECT_GT(d[0][i][0], 0.5f) << name << ": open tunnel";
        EXPECT_NE(d[0][i][1], 2.0f) << name;
      }
    }
  }
}

TEST(WorldA, WindowsLightAllButUpwardFacesInRowsOfCyanToMagenta) {
  // Hits on city blocks (id 0); arg(0) the point, arg(1) the normal.
  const Pixel block = {0, 0, 0, 0};
  const CaseArgs cases[] = {
      {{3.3f, 0.25f, 4.5f, 0}, {1, 0, 0, 0}, block},          // 0: a window at full height
      {{-7.1f, 0.25f, 7.5f, 0}, {-1, 0, 0, 0}, block},        // 1: the same 4-unit cell, same height
      {{3.3f, 0.125f, 4.5f, 0}, {1, 0, 0, 0}, block},         // 2: the same cell at sin^4 = 1/4
      {{3.3f, 0.75f, 4.5f, 0}, {1, 0, 0, 0}, block},          // 3: the upper half of the unit: dark
      {{3.3f, 0.25f, 4.25f, 0}, {0, 1, 0, 0}, block},         // 4: a pillar top
      {{3.3f, 0.25f, 4.25f, 0}, {0.4358899f, 0.9f, 0, 0}, block},  // 5: N.y exactly 0.9
      {{3.3f, 0.25f, 4.25f, 0}, {0.4560702f, 0.89f, 0, 0}, block},  // 6: N.y 0.89
      {{9.5f, 40, 6.25f, 0}, {0, -1, 0, 0}, block},           // 7: a downward face, laid out in (x, z)
      {{9.5f, 0.25f, 0, 0}, {0, 0, 1, 0}, block},             // 8: facing z: (x, y)
      {{-9.5f, 0.25f, 0, 0}, {0, 0, 1, 0}, block},            // 9: its mirror image
      {{0, 0, 0, 0}, {0, 0, 1, 0}, {75, 25, 50, -1}},         // 10: the light
      {{0, 0, 0, 0}, {0, 0, 1, 0}, {1.0f, 0.2f, 0, 2}},       // 11: a door: sin 1.2 > 0.5
  };
  const auto out = RunWorld(A, MaterialBody, std::vector<CaseArgs>(std::begin(cases), std::end(cases)), 3);
  ASSERT_EQ(out.size(), 3u);
  auto additive = [&](int i) { return out[1][i]; };
  for (int i = 0; i <= 9; ++i) {
    const std::string name = "case " + std::to_string(i);
    ExpectNear(out[0][i], {0.01f, 0.01f, 0.01f, 0}, 1e-7f, name + ": albedo, specularity");
    ExpectNear(out[2][i], {0, 0, 0, 0}, 0, name + ": no reflection");
    EXPECT_EQ(additive(i)[3], 0.0f) << name;
    EXPECT_NEAR(additive(i)[0] + additive(i)[1], additive(i)[2], 1e-6f) << name << ": between cyan and magenta";
  }
  EXPECT_GT(additive(0)[2], 0.0f) << "a lit window";
  ExpectNear(additive(1), additive(0), 1e-6f, "one colour per window cell, on either side");
  ExpectNear(additive(2), {additive(0)[0] / 4, additive(0)[1] / 4, additive(0)[2] / 4, 0}, 1e-6f, "sin^4 profile");
  ExpectNear(additive(3), {0, 0, 0, 0}, 0, "dark upper half");
  ExpectNear(additive(4), {0, 0, 0, 0}, 0, "pillar top");
  ExpectNear(additive(5), {0, 0, 0, 0}, 0, "N.y = 0.9");
  EXPECT_GT(additive(6)[2], 0.0f) << "N.y = 0.89: windows";
  EXPECT_GT(additive(7)[2], 0.0f) << "a downward face has windows";
  EXPECT_NE(additive(8)[0], additive(9)[0]) << "the windows are not mirrored";
  ExpectNear(out[1][10], {75, 25, 50, 0}, 0, "the light's emission");
  ExpectNear(out[0][10], {0, 0, 0, 0}, 0, "the light's albedo");
  ExpectNear(out[0][11], {1.5f, 1.5f, 1.5f, 0}, 1e-6f, "the door's stripes");
  ExpectNear(out[2][11], {0.05f, 1, 0, 0}, 1e-6f, "the door reflects");
}

TEST(WorldA, TheOctahedralLightAndTheSkyFog) {
  // A point at (2, 3, 4) from the light's centre: a third of the face-plane
  // distance 9 / sqrt 3, less 1; the light comes from the centre's side.
  const float dE = 9 * R3 / 3 - 1;
  const float falloff = 1 / ((1 + dE) * (1 + dE));
  const auto lit = RunWorld(A, LightingBody,
                            {{{2, 28, -146, 0}, {0, -1, 0, 0}, {0.01f, 0.01f, 0.01f, 0}, {0, 0, 0, 0}},
                             {{2, 28, -146, 0}, {0, 1, 0, 0}, {0.01f, 0.01f, 0.01f, 0}, {0, 0, 0, 0}}},
                            1);
  ASSERT_EQ(lit.size(), 1u);
  // The normal of the light's field comes from differences of 0.002 in
  // values near 0.7: good to about 1e-4.
  ExpectNear(lit[0][0], {75 * R3 * falloff, 25 * R3 * falloff, 50 * R3 * falloff, 0}, 1e-3f * 75 * R3 * falloff,
             "facing the light", 3);
  ExpectNear(lit[0][1], {0, 0, 0, 0}, 0, "facing away", 3);

  // FogColor: the sky gradient, masked black along the band tunnels.
  const Pixel violet = {0.04f, 0.02f, 0.05f, 0}, teal = {0.05f, 0.12f, 0.15f, 0}, blue = {0.02f, 0.06f, 0.1f, 0};
  auto smooth = [](float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
  };
  Pixel horizon;
  for (int c = 0; c < 4; ++c) horizon[c] = violet[c] + (teal[c] - violet[c]) * smooth(-1, 0.2f, 0);
  struct Case {
    const char* name;
    CaseArgs args;  // origin, direction, (fog)
    Pixel expected;
  };
  const Case table[] = {
      {"down, nothing hit", {{0, 10, 0, 0}, {0, -1, 0, 0}, {1, 0, 0, 0}}, violet},
      {"up, nothing hit", {{0, 10, 0, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}}, blue},
      {"the horizon", {{0, 10, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}}, horizon},
      {"along a band tunnel", {{55, -8, 300, 0}, {0, 0, 1, 0}, {0.05f, 0, 0, 0}}, {0, 0, 0, 0}},
      {"along the other band tunnel", {{-55, -8, 300, 0}, {0, 0, -1, 0}, {0.05f, 0, 0, 0}}, {0, 0, 0, 0}},
  };
  std::vector<CaseArgs> cases;
  for (const Case& c : table) cases.push_back(c.args);
  const auto fog = RunWorld(A, "outColor0 = vec4(FogColor(Ray(arg(0).xyz, arg(1).xyz), arg(2).x), FogRemap(arg(2).x));",
                            cases, 1);
  ASSERT_EQ(fog.size(), 1u);
  for (size_t i = 0; i < cases.size(); ++i) {
    Pixel expected = table[i].expected;
    expected[3] = table[i].args[2][0];
    ExpectNear(fog[0][i], expected, 1e-6f, table[i].name);
  }
}

// ---- World B ----

TEST(WorldB, PartySwitchTurnsTheTrianglesOn) {
  // Cell 0: h1(0) = 0, so the triangle is unturned with size 12 and colour
  // (0, 1, 5); a point on its flat top edge lies inside the 0.1 tube. At the
  // centre of cell 1's triangle the distance is |A| R - 0.1, with R from the
  // same random value as the red 2v.
  const CaseArgs edge = {{0, 0.289f * 12, 0, 0}};
  const CaseArgs centre = {{0, 0, 50, 0}};
  const Pixel light = {45, 35, 40, 0};
  for (float party : {0.0f, 1.0f, -1.0f}) {
    const auto out = RunWorld(B, "vec3 c; float d = fEmissive(arg(0).xyz, c); outColor0 = vec4(c, d);", {edge, centre}, 1,
                              [party](GLuint program) {
                                SetUniform(program, "uNeedsMoreParty", party);
                                SetUniform(program, "uLightPos", 0.0f, 0.0f, 1000.0f);
                              });
    ASSERT_EQ(out.size(), 1u);
    const std::string name = "party " + std::to_string(party);
    if (party == 0) {
      ExpectNear(out[0][0], light, 0, name + ": only the light", 3);
      EXPECT_NEAR(out[0][0][3], (0.289f * 12 + 1000) * R3 - 3, 1e-3f) << name;
      continue;
    }
    ExpectNear(out[0][0], {0, 1, 5, -0.1f}, 1e-5f, name + ": cell 0's triangle edge");
    const float v = out[0][1][0] / 2;
    EXPECT_NEAR(v, 0.167f, 0.001f) << name << ": h1(1)";
    const float r = 12 + v * v * v * 12;
    ExpectNear(out[0][1], {2 * v, 1, 5, std::sqrt(0.25f * 0.25f + 0.144f * 0.144f) * r - 0.1f}, 1e-4f,
               name + ": cell 1's triangle centre");
  }
}

TEST(WorldB, OctahedraShrinkAndRiseBehindTheLight) {
  struct Case {
    float lightZ, z, height, size;
  };
  const Case table[] = {
      {0, 0, 35, 5},     {0, -60, 35, 5},  {0, 120, 30, 15}, {0, 240, 25, 25},
      {0, 600, 25, 25},  {120, 120, 35, 5}, {120, 240, 30, 15}, {-60, 60, 30, 15},
  };
  for (const Case& c : table) {
    const auto out = RunWorld(B, FieldBody, {{{0, c.height, c.z, 0}}, {{0, c.height + c.size * std::sqrt(3.0f), c.z, 0}}}, 2,
                              [&c](GLuint program) { SetUniform(program, "uLightPos", 0.0f, 0.0f, c.lightZ); });
    ASSERT_EQ(out.size(), 2u);
    const std::string name = "light at " + std::to_string(c.lightZ) + ", octahedron at " + std::to_string(c.z);
    ExpectNear(out[0][0], {-c.size, 2, 0, 0}, 1e-4f, name + ": its centre", 2);
    ExpectNear(out[1][0], {0, 0, 0, 2}, 1e-5f, name + ": the centre in its own frame");
    EXPECT_NEAR(out[0][1][0], 0.0f, 1e-4f) << name << ": its top vertex";
  }
}

TEST(WorldB, MaterialsLightingAndFog) {
  const Pixel small = {0, 0, 0, 0}, large = {0, 0, 0, 1}, octahedron = {0, 0, 0, 2}, light = {3, 4, 5, -1};
  const std::vector<CaseArgs> cases = {
      {{4, 1, 0.5f, 0}, {1, 0, 0, 0}, small},     // 0: a window row (sin(w.y x pi/2) = 1)
      {{4, 3, 0.5f, 0}, {1, 0, 0, 0}, small},     // 1: between the rows
      {{4, 1, 0.5f, 0}, {0, 1, 0, 0}, small},     // 2: facing up: (x, z), still windows
      {{4, 1, 0.5f, 0}, {1, 0, 0, 0}, large},     // 3
      {{4, 1, 0.5f, 0}, {1, 0, 0, 0}, octahedron},  // 4
      {{4, 1, 0.5f, 0}, {1, 0, 0, 0}, light},     // 5
  };
  for (float flash : {0.0f, 1.0f}) {
    const auto out = RunWorld(B, MaterialBody, cases, 3,
                              [flash](GLuint program) { SetUniform(program, "uFlash", flash); });
    ASSERT_EQ(out.size(), 3u);
    const std::string f = "flash " + std::to_string(flash) + ", ";
    for (int i = 0; i < 3; ++i) {
      ExpectNear(out[0][i], {0, 0, 0, 0}, 0, f + "small blocks: black");
      ExpectNear(out[2][i], {0, 0, 0, 0}, 0, f + "small blocks: no reflection");
      EXPECT_NEAR(out[1][i][0] + out[1][i][1], out[1][i][2], 1e-6f) << f << "case " << i << ": between cyan and magenta";
    }
    if (flash == 0) {
      ExpectNear(out[1][0], {0, 0, 0, 0}, 0, f + "no flash, no windows");
    } else {
      EXPECT_GT(out[1][0][2], 0.0f) << f << "a lit row";
    }
    ExpectNear(out[1][1], {0, 0, 0, 0}, 0, f + "between the rows");
    ExpectNear(out[0][3], {0, 0, 0, 1}, 0, f + "large blocks: black, specular");
    ExpectNear(out[1][3], {0, 0, 0, 0.1f}, 1e-7f, f + "large blocks: roughness 0.1");
    ExpectNear(out[0][4], {1, 1, 1, 0}, 0, f + "octahedra: white");
    ExpectNear(out[1][5], {3, 4, 5, 0}, 0, f + "emission");
  }

  // The white octahedron above the light, facing down: the light from the
  // nearest emissive point, 25 x cl x NdotL / (1 + dE)^4.
  const float dE = 10 * R3 - 3, k = R3 / (0.04f * std::pow(1 + dE, 4.0f));
  const auto lit = RunWorld(B, LightingBody, {{{0, 10, 0, 0}, {0, -1, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}}}, 1);
  ASSERT_EQ(lit.size(), 1u);
  ExpectNear(lit[0][0], {45 * k, 35 * k, 40 * k, 0}, 1e-3f * 45 * k, "lit by the light octahedron", 3);

  const auto fog = RunWorld(B, "outColor0 = vec4(FogColor(Ray(vec3(0.0), arg(0).xyz), 1.0), FogRemap(arg(1).x));",
                            {{{0, -0.5f, 0.866f, 0}, {0.3f, 0, 0, 0}},
                             {{0, 0.5f, 0.866f, 0}, {1, 0, 0, 0}},
                             {{1, 0, 0, 0}, {0.7f, 0, 0, 0}}},
                            1);
  ASSERT_EQ(fog.size(), 1u);
  ExpectNear(fog[0][0], {0, 0, 0, 0.3f}, 1e-7f, "down: black");
  ExpectNear(fog[0][1], {0.2f, 0.3f, 0.4f, 1}, 1e-7f, "up: blue-grey");
  ExpectNear(fog[0][2], {0.1f, 0.15f, 0.2f, 0.7f}, 1e-7f, "the horizon: half way");
}
