// Programs specialised on what a scene holds constant. A uniform that every
// draw of a program in a scene's normal frames sees with one value (a
// constant track of the scene, or none and the value the scene begins with,
// or a pass constant) and that the program's text uses in a condition (an
// if, a loop's bound, a ?:) can be read as a constant by those conditions in
// a variant of the program drawn in that scene alone: the compiler then
// folds the branch or loop it steers. The value is the one the draws see,
// bit for bit, so every condition takes the branch it takes in the general
// program. Only conditions read the constant: the uniform's arithmetic stays
// as written, as a constant operand may lead the compiler to other
// roundings (Mesa lowers mix() otherwise for one).
//
// Scenes that hold the same uniforms at the same values share a variant,
// and a variant is compiled only when its text is new: variants whose text
// is the same as before keep their compiled program. A variant's compile
// starts after the first normal frame of a scene that draws with it and
// runs in the background where the driver can, so that loading and a
// single frame pay nothing for it; a scene draws with the general program
// until its variant is ready (graph/pass_executor.h), and where nothing is
// held constant, always.
//
// What it does not do: hold the uniforms the executor sends every pass
// (the resolution, the time, the camera), samplers, or a pass's bound of an
// edge-clamped input, which the executor reads back from the program.
//
// Order of use: WorkOutSceneStarts (scene_starts.h) makes the variants
// after working out what each scene begins with, at loading and after every
// reload; they are made from the texts each program was compiled from
// (RenderState::ProgramSources).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct RenderState;

struct HeldUniform {
  std::string name;
  int components = 1;  // 1 to 4 floats
  float values[4] = {};
};

// The uniforms of program `program` that the normal frames of `scene` hold
// constant and that it uses in a condition, with their values; none when
// the scene does not draw with it.
std::vector<HeldUniform> HeldUniforms(const RenderState& state, int32_t scene, int program);

// Makes the variant of each scene and program that holds something
// constant, keeping the variants made before whose text is the same and
// deleting the others. Needs the scene starts worked out.
void MakeSceneVariants(RenderState& state);

// Starts every variant's compile and waits until all have ended, so that
// the next frame of each scene draws with its variant: for tools and tests
// that time or compare frames drawn with them.
void FinishVariants(RenderState& state);
