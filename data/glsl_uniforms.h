// The uniforms that GLSL source declares, found by reading its text: every
// "uniform TYPE NAME" outside comments, with how many floats a track sends
// it. No compiler is asked, so the build's tools and a timeline file's
// reader can know what the programs of a pass list take.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct DeclaredUniform {
  std::string type;    // as written: "float", "vec3", "sampler2D", ...
  int components = 0;  // 1 to 4 for float and vec2 to vec4; 0 for a type no track can drive
};
using UniformDeclarations = std::map<std::string, DeclaredUniform>;

// Every "uniform TYPE NAME" of a fragment text, the first declaration of a
// name winning.
void AddUniformDeclarations(const char* text, UniformDeclarations& declared);

// Every identifier that a fragment text uses in a condition, with its
// offset in the text: inside the brackets after if, while and switch, in a
// for loop's condition (its bound), and in the condition before a ?. A
// uniform among them steers control flow, which the compiler can fold away
// when the condition reads a constant instead.
struct NameInCondition {
  std::string name;
  size_t at;
};
std::vector<NameInCondition> NamesInConditions(const char* text);

struct Production;

// The uniforms that the programs of the production's pass list starting at
// `passList` declare, each fragment read once.
UniformDeclarations DeclaredByPassList(const Production& production, int32_t passList);
