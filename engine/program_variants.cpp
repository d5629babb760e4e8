#include "engine/program_variants.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <utility>

#include "data/glsl_uniforms.h"
#include "data/production.h"
#include "engine/glsl_dialect.h"
#include "graph/pass_executor.h"
#include "graph/render_state.h"
#include "graph/render_targets.h"

namespace {

// How many floats a uniform of this GL type holds, for the types a variant
// can hold; 0 for the others.
int HeldComponents(GLenum type) {
  switch (type) {
    case GL_FLOAT: return 1;
    case GL_FLOAT_VEC2: return 2;
    case GL_FLOAT_VEC3: return 3;
    case GL_FLOAT_VEC4: return 4;
    default: return 0;
  }
}

std::string TypeOf(const HeldUniform& held) {
  const char* const types[] = {"float", "vec2", "vec3", "vec4"};
  return types[held.components - 1];
}

bool SameBits(const float* a, const float* b, int components) {
  return std::memcmp(a, b, sizeof(float) * size_t(components)) == 0;
}

// What a program is asked once for all scenes: its uniforms and the names
// its text uses in conditions.
struct ProgramUniform {
  std::string name;
  GLint location;
  int components;  // 0: a type no variant holds
};
struct ProgramFacts {
  std::vector<ProgramUniform> uniforms;
  std::set<std::string> steering;
};

ProgramFacts FactsOf(const RenderState& state, int program) {
  ProgramFacts facts;
  ForEachUniform(state.Programs[program], [&](const std::string& name, GLint location, GLenum type) {
    facts.uniforms.push_back({name, location, HeldComponents(type)});
  });
  for (const std::string& source : state.ProgramSources[program])
    for (const NameInCondition& use : NamesInConditions(source.c_str())) facts.steering.insert(use.name);
  return facts;
}

// The passes that the normal frames of `scene` draw with `program`, in
// their order (as the executor sends them uniforms).
std::vector<int> PassesDrawing(const RenderState& state, int32_t scene, int program) {
  const Production& production = *state.production;
  std::vector<int> passes;
  const ListEntries entries = EntriesOf(production, state.timeline->scenePassLists[scene]);
  for (int32_t e = entries.first; e < entries.end; ++e) {
    const int pass = PassOfEntry(production, e);
    const ProductionPass& row = production.passes[size_t(pass)];
    if (row.program != program || state.plan[e].leftOut || (row.target != 0 && production.targets[row.target].once))
      continue;
    passes.push_back(pass);
  }
  return passes;
}

// Whether every component of a track gives one value over the scene.
bool TrackHolds(const Timeline& timeline, int32_t scene, const int32_t* track, float* values) {
  const float length = SceneEnd(timeline, scene) - SceneStart(timeline, scene);
  for (int32_t c = 0; c < TrackComponentCount(track); ++c) {
    const KeyCurveRef curve = TrackCurve(track, c);
    if (!CurveHoldsOneValue(timeline.keyPool, curve.offset, curve.count, length, values[c])) return false;
  }
  return true;
}

// What a pass's own uploads leave in a uniform before it draws: nothing of
// theirs, one value, or a value that moves. Its constants go first, then
// the scene's tracks; an upload of another size than the uniform's does
// not take.
enum class Written { Nothing, Held, Moves };
Written WrittenByPass(const RenderState& state, int32_t scene, int pass, const std::string& name, int components,
                      float* values) {
  const Production& production = *state.production;
  Written written = Written::Nothing;
  const ProductionConstants& constants = production.passes[size_t(pass)].constants;
  for (int c = 0; c < constants.count; ++c) {
    const PassConstant& constant = constants.entries[c];
    if (production.strings[size_t(constant.name)] != name || constant.components != components) continue;
    std::copy_n(production.constantValues.data() + constant.offset, components, values);
    written = Written::Held;
  }
  const Timeline& timeline = *state.timeline;
  for (int32_t i = 0; i < SceneTrackCount(timeline, scene); ++i) {
    const int32_t* track = SceneTrack(timeline, scene, i);
    if (production.strings[size_t(TrackUniform(track))] != name || TrackComponentCount(track) != components) continue;
    written = TrackHolds(timeline, scene, track, values) ? Written::Held : Written::Moves;
  }
  return written;
}

// Whether a pass of the list reads an input through the edge-clamped
// sampler while `name` allows: the executor reads that uniform back.
bool BoundsAnEdgeClampedInput(const Production& production, const std::vector<int>& passes, const std::string& name) {
  for (const EdgeClampedInput& input : production.edgeClamped) {
    if (production.strings[size_t(input.bound)] != name) continue;
    if (std::find(passes.begin(), passes.end(), input.pass) != passes.end()) return true;
  }
  return false;
}

// The value of `uniform` at every draw with `program` in the normal frames
// of `scene`, when it is one: what the scene carries into the frame, and
// what each pass writes. The first pass reads what is carried or writes it
// first; a uniform neither carried nor written by its constants or tracks
// is one the executor sends itself.
bool HoldsOneValue(const RenderState& state, int32_t scene, int program, const std::vector<int>& passes,
                   const ProgramUniform& uniform, HeldUniform& held) {
  held.name = uniform.name;
  held.components = uniform.components;
  bool known = false;
  const SceneInheritance& start = state.sceneStarts[size_t(scene)];
  for (int32_t i = start.firstCarried; i < start.firstCarried + start.carriedCount; ++i) {
    const CarriedValue& carried = state.carried[size_t(i)];
    if (carried.program != program || carried.location != uniform.location) continue;
    std::copy_n(state.carriedFloats.data() + carried.first, uniform.components, held.values);
    known = true;
  }
  for (size_t p = 0; p < passes.size(); ++p) {
    float values[4] = {};
    const Written written = WrittenByPass(state, scene, passes[p], uniform.name, uniform.components, values);
    if (written == Written::Moves || (p == 0 && written == Written::Nothing && !known)) return false;
    if (written == Written::Nothing) continue;
    if (known && !SameBits(values, held.values, uniform.components)) return false;
    std::copy_n(values, uniform.components, held.values);
    known = true;
  }
  return known;
}

// Whether a GLSL literal gives back `value` bit for bit on every compiler:
// a zero or a normal number (a compiler may flush a denormal, and no
// literal is infinite or not a number).
bool WritableAsLiteral(float value) { return value == 0 || std::isnormal(value); }

std::vector<HeldUniform> HeldBy(const RenderState& state, int32_t scene, int program, const ProgramFacts& facts) {
  std::vector<HeldUniform> held;
  if (state.sceneStarts.empty()) return held;
  const std::vector<int> passes = PassesDrawing(state, scene, program);
  if (passes.empty()) return held;
  for (const ProgramUniform& uniform : facts.uniforms) {
    if (uniform.components == 0 || facts.steering.count(uniform.name) == 0 ||
        BoundsAnEdgeClampedInput(*state.production, passes, uniform.name))
      continue;
    HeldUniform value;
    if (!HoldsOneValue(state, scene, program, passes, uniform, value)) continue;
    if (std::all_of(value.values, value.values + value.components, WritableAsLiteral)) held.push_back(value);
  }
  return held;
}


// A held value as GLSL: vec3(0.100000001, -2.0, ...). Nine significant
// digits give a float back exactly, however the compiler reads the
// decimal (a float's nearest decimal of nine digits lies far closer to it
// than to the midpoint with its neighbour); -0.0 is the negation of 0.0,
// which keeps its sign.
std::string ConstantText(const HeldUniform& held) {
  std::string text;
  for (int c = 0; c < held.components; ++c) {
    char number[40];
    std::snprintf(number, sizeof number, "%.9g", double(held.values[c]));
    std::string literal = number;
    // A float literal, not an integer one: ES converts none implicitly.
    if (literal.find_first_of(".e") == std::string::npos) literal += ".0";
    text += (c > 0 ? ", " : "") + literal;
  }
  return held.components == 1 ? text : TypeOf(held) + "(" + text + ")";
}

// The held uniforms' conditions read constants of their values, declared
// right after the program's #version line; their other uses stay the
// uniform's. Folding a value into arithmetic could change what the compiler
// makes of it (Mesa lowers a mix() with a constant operand another way),
// while a condition of one value takes the same branch at every draw. False
// when no condition reads any of them.
bool HoldInSources(std::vector<std::string>& sources, const std::vector<HeldUniform>& held) {
  std::string constants;
  for (const HeldUniform& uniform : held) {
    const std::string constant = uniform.name + "Held";
    int replaced = 0;
    for (std::string& source : sources) {
      int here = 0;
      source = WithNameInConditions(source, uniform.name, constant, here);
      replaced += here;
    }
    if (replaced > 0) constants += "const " + TypeOf(uniform) + " " + constant + " = " + ConstantText(uniform) + ";\n";
  }
  const size_t versionEnd = sources.empty() ? std::string::npos : sources[0].find('\n');
  if (constants.empty() || versionEnd == std::string::npos) return false;
  sources[0].insert(versionEnd + 1, constants);
  return true;
}

std::string KeyOf(const std::vector<std::string>& sources) {
  std::string key;
  for (const std::string& source : sources) key += std::to_string(source.size()) + ":" + source;
  return key;
}

bool Linked(GLuint program) {
  GLint linked = GL_FALSE;
  if (program != 0) glGetProgramiv(program, GL_LINK_STATUS, &linked);
  return linked == GL_TRUE;
}

// The index of the variant of `program` compiled from `sources`: one made
// for an earlier scene, one made before (taken out of `earlier`), or a new
// one, started.
int32_t VariantFor(RenderState& state, std::vector<ProgramVariant>& earlier, int program,
                   const std::vector<std::string>& sources) {
  const std::string key = KeyOf(sources);
  const auto same = [&](const ProgramVariant& variant) { return variant.program == program && variant.key == key; };
  const auto made = std::find_if(state.variants.begin(), state.variants.end(), same);
  if (made != state.variants.end()) return int32_t(made - state.variants.begin());
  ProgramVariant variant;
  const auto before = std::find_if(earlier.begin(), earlier.end(), same);
  if (before != earlier.end()) {
    variant = std::move(*before);
    earlier.erase(before);
    // The strings, and so the executor's names, may be another production's.
    variant.known = ProgramInterface();
  } else {
    variant.program = program;
    variant.key = key;
    variant.texts = ForThisDriver(sources, NonRepeatingInputUnits(*state.production, program));
  }
  const GLuint general = state.Programs[program];
  if (variant.general != general) {
    variant.general = general;
    variant.uniformNames.clear();
    variant.ownLocations.clear();
    ForEachUniform(general, [&](const std::string& name, GLint location, GLenum) {
      variant.uniformNames.push_back({location, name});
    });
  }
  state.variants.push_back(std::move(variant));
  return int32_t(state.variants.size() - 1);
}

}  // namespace

std::vector<HeldUniform> HeldUniforms(const RenderState& state, int32_t scene, int program) {
  return HeldBy(state, scene, program, FactsOf(state, program));
}

void MakeSceneVariants(RenderState& state) {
  std::vector<ProgramVariant> earlier = std::move(state.variants);
  state.variants.clear();
  state.sceneVariants.clear();
  const int programs = ProgramCountOf(*state.production);
  const int32_t scenes = state.sceneStarts.empty() ? 0 : state.timeline->sceneCount;
  state.sceneVariants.assign(size_t(scenes) * size_t(programs), -1);
  for (int k = 0; k < programs && scenes > 0; ++k) {
    if (state.ProgramSources[k].empty() || !Linked(state.Programs[k])) continue;
    const ProgramFacts facts = FactsOf(state, k);
    // Scenes that hold the same values share a variant, rewritten once.
    std::map<std::string, int32_t> byValues;
    for (int32_t m = 0; m < scenes; ++m) {
      const std::vector<HeldUniform> held = HeldBy(state, m, k, facts);
      if (held.empty()) continue;
      std::string values;
      for (const HeldUniform& uniform : held) values += uniform.name + "=" + ConstantText(uniform) + ";";
      auto known = byValues.find(values);
      if (known == byValues.end()) {
        std::vector<std::string> sources = state.ProgramSources[k];
        known = byValues.emplace(values, HoldInSources(sources, held) ? VariantFor(state, earlier, k, sources) : -1).first;
      }
      state.sceneVariants[size_t(m) * size_t(programs) + size_t(k)] = known->second;
    }
  }
  for (const ProgramVariant& unused : earlier) glDeleteProgram(unused.handle);
}

void FinishVariants(RenderState& state) {
  for (ProgramVariant& variant : state.variants) StartVariant(variant);
  for (const ProgramVariant& variant : state.variants) {
    while (variant.status == VariantStatus::Compiling && !ProgramCompleted(variant.handle))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
