// Jumps that are state-correct: uniform values persist in each program from
// frame to frame and scene to scene, so a frame at a beat shows what playing
// from the start shows only once the programs hold what the scenes before it
// left. Loading notes what it leaves; a jump puts that back and replays the
// uploads of the earlier scenes, without drawing.
#pragma once

struct RenderState;

// Notes what loading leaves behind that RestoreLoadedState puts back: the
// texture units as the precalc frame left them. The loading's last step.
void NoteLoadedState(RenderState& state);

// Puts the programs' uniforms and the texture units back as loading left
// them: every uniform at 0 or its initialiser's value, but for the programs
// of the precalc frame, which keep what it sent them.
void RestoreLoadedState(RenderState& state);

// Rebuilds the uniform values that the scenes before `beats` leave in the
// programs when the demo plays from the start: each earlier scene's uploads
// are replayed as its last frame at 60 frames per second would send them.
// Enough after loading, or when the frames drawn so far came from the start.
void ReplayEarlierScenes(RenderState& state, float beats);

// Makes the programs hold what playing from the start to `beats` leaves in
// them, whatever frames were drawn before: RestoreLoadedState, then
// ReplayEarlierScenes.
void JumpTo(RenderState& state, double beats);
