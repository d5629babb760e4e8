// What each scene begins with, worked out once so that a frame is a function
// of its beat alone.
//
// A uniform that a scene has no track for keeps, in each program, what the
// scenes before it sent; the camera keeps where earlier scenes left it when
// a scene moves only part of it. What a scene inherits is taken to be what
// playing every earlier scene leaves when each is last drawn at 60 frames a
// second (a convention older than this file: jumps, exports and rendered
// frames have always shown it). Loading works that out here, on the CPU,
// from the timeline, the render graph, the plan and the uniforms each
// program declares: for every scene the camera as it begins, and the value
// of every uniform that some program of its pass list reads before the
// scene's frame writes it. The executor sends those at the start of each
// frame (see SceneInheritance in graph/render_state.h), whatever frames came
// before: seeks, export shards, reloads and resolution changes need nothing
// more.
//
// Also worked out here, from the render graph: the textures the sampler
// units hold as a frame begins, as the precalc frame leaves them.
//
// Then, from what each scene begins with, the programs it draws with: the
// variants of its programs that hold constant what it holds constant
// (program_variants.h).
//
// Order of use: after the precalc frame of loading, and again whenever the
// timeline, a program or the plan changes (the live reloads).
#pragma once

struct RenderState;

void WorkOutSceneStarts(RenderState& state);

// The beat and second at which a scene's inheritance is taken: its last
// frame at 60 frames per second.
struct InheritedFrame {
  float seconds;
  float beat;
};
InheritedFrame LastFrameOfScene(float sceneEnd, float beatsPerSecond);
