/*
 * Makes a jump show what playing from the start shows. NoteLoadedState records the texture units
 * at the end of loading. RestoreLoadedState zeroes and re-initialises the uniforms of per-frame
 * programs and binds the recorded units again. ReplayEarlierScenes then sends each earlier scene's
 * last-frame uploads, without drawing. JumpTo runs the two in that order, so the replay starts
 * from the loaded state.
 */
#include "engine/replay.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "data/production.h"
#include "engine/glsl_dialect.h"
#include "graph/pass_executor.h"
#include "graph/render_state.h"

namespace {

constexpr int ReplayFramesPerSecond = 60;

// Sets every uniform of `program` to the value it had when it was linked:
// 0, or its initialiser's (UniformDefaults lists those).
void ResetUniforms(GLuint program) {
  // glUniform* calls set the program in use, so it is bound before any upload.
  glUseProgram(program);
  ForEachUniform(program, [](const std::string&, GLint location, GLenum type) {
    // Sixteen zeros cover the largest type, a mat4.
    const float zeros[16] = {};
    switch (type) {
      case GL_FLOAT: glUniform1fv(location, 1, zeros); break;
      case GL_FLOAT_VEC2: glUniform2fv(location, 1, zeros); break;
      case GL_FLOAT_VEC3: glUniform3fv(location, 1, zeros); break;
      case GL_FLOAT_VEC4: glUniform4fv(location, 1, zeros); break;
      case GL_FLOAT_MAT3: glUniformMatrix3fv(location, 1, GL_FALSE, zeros); break;
      case GL_FLOAT_MAT4: glUniformMatrix4fv(location, 1, GL_FALSE, zeros); break;
      default: glUniform1i(location, 0); break;  // ints and samplers
    }
  });
  // Runs after the zeroing so that initialised uniforms end at their initialiser's value.
  ApplyUniformDefaults(program);
}

float BeatOfFrame(int frame) {
  const float seconds = float(frame) / float(ReplayFramesPerSecond);
  return seconds * BeatsPerSecond;
}

// The last frame at 60 frames per second whose beat lies before `end`.
int LastFrameBefore(float end) {
  // Estimates the frame, then corrects float rounding: with 2 beats per second and end 4, the
  // estimate is 120, whose beat 4 is not before end, so the result is 119.
  int frame = int(end / BeatsPerSecond * ReplayFramesPerSecond);
  while (frame > 0 && BeatOfFrame(frame) >= end) --frame;
  while (BeatOfFrame(frame + 1) < end) ++frame;
  return frame;
}

}  // namespace

void NoteLoadedState(RenderState& state) {
  std::copy(std::begin(state.UnitTextures), std::end(state.UnitTextures), std::begin(state.LoadedUnitTextures));
}

void RestoreLoadedState(RenderState& state) {
  // The precalc frame's programs keep what it sent them: nothing else does.
  for (int k = 0; k < ProgramCount; ++k) {
    if (DrawsPerFrame(k)) ResetUniforms(state.Programs[k]);
  }
  if (state.TakingInProgram != 0) ResetUniforms(state.TakingInProgram);
  for (int unit = 0; unit < MaxPassInputs; ++unit) {
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, state.LoadedUnitTextures[unit]);
    // Keeps UnitTextures in step with what GL now binds.
    state.UnitTextures[unit] = state.LoadedUnitTextures[unit];
  }
}

void ReplayEarlierScenes(RenderState& state, float beats) {
  const SceneAt at = FindScene(*state.timeline, beats);
  // A beat past every scene replays them all.
  const int32_t scenes = at.scene < 0 ? state.timeline->sceneCount : at.scene;
  for (int32_t m = 0; m < scenes; ++m) {
    const int frame = LastFrameBefore(SceneEnd(*state.timeline, m));
    ReplayUniforms(state, float(frame) / float(ReplayFramesPerSecond), BeatOfFrame(frame));
  }
}

void JumpTo(RenderState& state, double beats) {
  RestoreLoadedState(state);
  ReplayEarlierScenes(state, float(beats));
}
