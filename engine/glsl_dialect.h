// The programs' GLSL for OpenGL ES 3.0 / WebGL2, rewritten from the desktop
// fragments in this one place; the desktop build compiles them as written.
//   - The #version line becomes "#version 300 es" with high precision for
//     floats, ints and 2D samplers.
//   - Uniform initialisers go (ES does not allow them); UniformDefaults lists
//     the values, for the host to set after linking.
//   - ES has no GL_CLAMP, under which a filtered lookup near an edge blends
//     in the black border: the images that do not repeat are read through
//     ClampedTexture, which gives what GL_CLAMP gives from a texture set to
//     clamp to edge. `clampedUnits` has bit i set when uImages[i] is such an
//     image; "texture(uImages[i]" is rewritten for those.
// Sampler arrays are indexed by constants only, which ES requires and the
// desktop sources already keep to.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/gl.h"

// Every line "uniform <type> <name> = <value>;" without its initialiser.
std::string WithoutInitialisers(const std::string& source);
// `source` reading `replacement` (a constant's name) in place of `name`
// wherever a condition uses it (see NamesInConditions), and nowhere else:
// what the condition steers folds, the arithmetic stays as written.
// `replaced` counts the places.
std::string WithNameInConditions(const std::string& source, const std::string& name, const std::string& replacement,
                                 int& replaced);

std::vector<std::string> ToEsFragments(const std::vector<std::string>& desktopFragments, unsigned clampedUnits = 0);

// The fragments as this build's driver takes them: as written on the
// desktop, through ToEsFragments in the browser.
std::vector<std::string> ForThisDriver(const std::vector<std::string>& fragments, unsigned clampedUnits);
// Gives a linked program every value of UniformDefaults that it has a
// uniform for, whatever the dialect. Leaves the program in use.
void ApplyUniformDefaults(GLuint program);
// Calls `visit` with every element of every active uniform of a linked
// program ("uImages[3]" for arrays), its location and its GL type.
void ForEachUniform(GLuint program, const std::function<void(const std::string&, GLint, GLenum)>& visit);

// Gives a linked program the values of the initialisers the dialect dropped
// (UniformDefaults, in the browser); nothing to do on the desktop. Leaves the
// program in use.
void SetUniformDefaults(GLuint program);

// A uniform's value before any upload, as its initialiser gives it.
struct UniformDefault {
  const char* name;
  int components;
  float values[3];
};
extern const UniformDefault UniformDefaults[];
extern const int UniformDefaultCount;
