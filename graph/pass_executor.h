// The pass executor: one moment of the timeline becomes one frame.
//
// RenderFrame finds the scene at the beat, evaluates its tracks and camera,
// rebuilds the frustum, then walks the scene's pass list. Each pass binds its
// program and target, sets the viewport, and sends, in this order:
// uResolution, uSeconds, uBeats, uLevelScale, its inputs as uImages[i] on unit i, its
// constants, every track of the scene, uV and uFrustum; then draws one
// full-screen rectangle. Before the first pass, a normal frame sends what
// its scene inherits (SceneInheritance in render_state.h: the values its programs
// read before it writes them, the camera, the units' textures), so that what
// it draws depends on its beat alone, never on the frames drawn before.
// Uniform locations are looked up by name the first time a program needs
// them and kept for that program.
// A pass enables as draw buffers only the attachments its program writes an
// output to; the others keep their contents.
//
// A normal frame draws a program with its scene's variant (ProgramVariant in
// render_state.h) once the driver has linked that, and sends the values
// the scene inherits to the variant's locations of the same uniforms; the
// frame takes up the variants whose compile has ended before its first
// pass, and draws with the same program throughout. After the frame, the
// compiles of the scene's variants that wait start (StartVariant).
//
// The precalc frame (seconds and beats 0) draws every off-screen pass of the
// list, the render-once ones included, and skips the screen pass; normal
// frames skip the passes into render-once targets.
//
// Entries the state's plan leaves out are not drawn and send nothing; an
// input the plan reads as zero, and a texture too small to hold a pixel at
// this size, are bound to the state's zero texture (unless the texture holds
// a pixel at the shown size, FullWidth: then the pass's smallest input that
// holds one stands in for it, and carries its share of the picture). An entry the plan
// scissors draws only the rectangle ScissorSide gives. An input of
// the production's edgeClamped is read through the state's clamp-to-edge sampler while
// its bounding uniform allows.
//
// After each pass drawn, the state's afterPass hook, when set, may abandon
// the frame: the passes after it are not drawn, and the targets keep what
// they held.
#pragma once
#include <cstdint>

#include "platform/gl.h"

struct ProgramVariant;
struct RenderState;
struct Production;

// The render size over the size the picture is shown at, per axis: what
// passes get as uLevelScale. Exactly (1, 1) at the shown size.
struct LevelScale {
  float x, y;
};
LevelScale LevelScaleOf(const RenderState& state);

// False, with nothing drawn, once the beat lies past the last scene. A frame
// that the afterPass hook abandoned still returns true.
bool RenderFrame(RenderState& state, float seconds, float beats, bool precalc);

// Starts compiling a variant that waits, in the background where the
// driver can.
void StartVariant(ProgramVariant& variant);

// The program that a normal frame of `scene` draws `program`'s passes with:
// the scene's variant of it once that is ready (see ProgramVariant in
// render_state.h; a frame takes up variants whose compile has ended before
// its first pass), otherwise Programs[program].
GLuint ProgramDrawn(const RenderState& state, int32_t scene, int program);

// Whether a normal frame at this screen size draws `pass`: not when it
// draws into a render-once target, nor into a target too small to hold a
// pixel.
bool DrawsPassEveryFrame(const Production& production, int pass, int screenWidth, int screenHeight);

// The precalc frame's passes into render-once targets that take the
// screen's size, alone: what rendering at another size needs, where the
// fixed-size render-once images are shared with the first size (see
// CreateRenderTargets).
void RenderScreenSizedOnce(RenderState& state);

// What the passes of `program` draw into: a render-once target, which only
// the precalc frame draws, and a target that frames draw every time.
// A program drawing none of the latter keeps what the precalc frame sent it
// for good; a rebuilt program drawing the former needs the precalc frame
// again.
bool DrawsRenderOnce(const Production& production, int program);
bool DrawsPerFrame(const Production& production, int program);
