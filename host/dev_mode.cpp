#include "host/dev_mode.h"

#include <cstdio>
#include <string>

#include "graph/pass_executor.h"
#include "host/command_line.h"
#include "host/engine.h"
#include "host/entry_point.h"
#include "host/loading_screen.h"
#include "host/shader_reload.h"
#include "host/transport.h"
#include "platform/audio.h"
#include "platform/window.h"

namespace {

constexpr double TitleEveryMs = 250;

void ApplyKey(Transport& transport, const KeyPress& press, double nowMs) {
  const double seek = press.shift ? 4 : 1;
  switch (press.key) {
    case Key::Space: TogglePause(transport, nowMs); break;
    case Key::Left: SeekBy(transport, -seek, nowMs); break;
    case Key::Right: SeekBy(transport, seek, nowMs); break;
    case Key::PageUp: PreviousScene(transport, nowMs); break;
    case Key::PageDown: NextScene(transport, nowMs); break;
    case Key::Home: Restart(transport, nowMs); break;
    case Key::L: ToggleLoop(transport, nowMs); break;
  }
}

// "scene 4 · 3.25 of 16 · beat 67.25 · 24.0 fps · paused · loop"
std::string Title(const Transport& transport, double beat, double framesPerSecond) {
  const SceneAt at = FindScene(*transport.timeline, float(beat));
  const int32_t scene = at.scene >= 0 ? at.scene : transport.timeline->sceneCount - 1;
  const double length = SceneEnd(*transport.timeline, scene) - SceneStart(*transport.timeline, scene);
  char text[160];
  std::snprintf(text, sizeof text, "beatmarch · scene %d · %.2f of %g · beat %.2f · %.1f fps%s%s", int(scene),
                beat - SceneStart(*transport.timeline, scene), length, beat, framesPerSecond,
                transport.playing ? "" : " · paused", transport.looping ? " · loop" : "");
  return text;
}

// The music follows the transport: it plays from the picture's beat while
// the transport plays (at normal speed only, as in the demo) and is stopped
// while it is paused.
void FollowWithMusic(const Transport& transport, Channel* music, double beat) {
  if (transport.playing && transport.speed == 1.0) {
    PlayChannel(music, beat / BeatsPerSecond);
  } else {
    StopChannel(music);
  }
}

}  // namespace

void JumpTo(RenderState& state, double beats) {
  RestoreLoadedState(state);
  ReplayEarlierScenes(state, float(beats));
}

// Rebuilds what changed in the shader folder. New programs start with their
// initial uniform values, and new precalc programs redraw their images: the
// frame then jumps to where it is, as a seek would.
void ReloadShaders(ShaderFolder& folder, RenderState& render, double beat) {
  const ReloadResult result = ReloadChangedShaders(folder, render);
  if (result.replacedCount == 0) return;
  if (result.rerunPrecalc) {
    RenderFrame(render, 0.0f, 0.0f, true);
    NoteLoadedState(render);
  }
  JumpTo(render, beat);
}

int RunDevMode(const Options& options) {
  static ShaderFolder folder;
  if (!options.shaders.empty()) {
    if (const std::string problem = OpenShaderFolder(options.shaders, folder); !problem.empty()) {
      std::fprintf(stderr, "beatmarch: --shaders: %s\n", problem.c_str());
      return 2;
    }
  }
  Player player;
  if (!OpenPlayer(options, player)) return 1;
  Engine& engine = *player.engine;
  RenderState& render = engine.render;

  Channel* audioClock = AudioClock(player, options);

  Transport transport = StartTransport(ProductionTimeline, options.startBeat, options.speed, TickMilliseconds());
  double beat = CurrentBeat(transport, TickMilliseconds());
  if (beat > 0) ReplayEarlierScenes(render, float(beat));
  FollowWithMusic(transport, player.music, beat);
  AdvanceLoadingBar(engine);

  double titleMs = TickMilliseconds();
  int framesSinceTitle = 0;
  for (;;) {
    if (PumpMessages(engine.window) || EscapePressed(engine.window)) break;
    double nowMs = TickMilliseconds();
    bool restartMusic = false;
    for (const KeyPress& press : TakeKeyPresses(engine.window)) {
      const bool wasPlaying = transport.playing;
      ApplyKey(transport, press, nowMs);
      restartMusic = restartMusic || wasPlaying != transport.playing;
    }
    // The music's own position moves the picture: a long run cannot drift
    // from it. Until the mixer has played a buffer, the tick counter does.
    if (audioClock && transport.playing && !transport.jumped) {
      const double musicSeconds = ChannelSeconds(audioClock);
      if (musicSeconds >= 0) {
        transport.anchorBeat = musicSeconds * BeatsPerSecond;
        transport.anchorMs = nowMs;
      }
    }
    beat = CurrentBeat(transport, nowMs);
    if (TakeJump(transport)) {
      JumpTo(render, beat);
      restartMusic = true;
    }
    if (restartMusic) FollowWithMusic(transport, player.music, beat);
    if (!options.shaders.empty()) ReloadShaders(folder, render, beat);

    ChooseScreenTarget(engine);
    RenderFrame(render, float(beat / BeatsPerSecond), float(beat), false);
    ShowFrame(engine);

    ++framesSinceTitle;
    nowMs = TickMilliseconds();
    if (nowMs - titleMs >= TitleEveryMs) {
      SetWindowTitle(engine.window, Title(transport, beat, framesSinceTitle * 1000.0 / (nowMs - titleMs)));
      titleMs = nowMs;
      framesSinceTitle = 0;
    }
  }
  ClosePlayer(player, options);
}
