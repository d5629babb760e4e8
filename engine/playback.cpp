#include "engine/playback.h"

#include <cstdio>
#include <string>

#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading_screen.h"
#include "engine/resolution.h"
#include "graph/pass_executor.h"
#include "platform/audio.h"
#include "platform/window.h"

namespace {

bool MusicShouldPlay(const Playback& playback) {
  return playback.transport.playing && playback.transport.speed == 1.0;
}

// The music at the picture's beat while the transport plays at normal
// speed (at any other it would only drift away from the picture); stopped
// otherwise.
void FollowWithMusic(Playback& playback, double beat) {
  playback.musicPlaying = MusicShouldPlay(playback);
  if (playback.musicPlaying) {
    PlayChannel(playback.music, beat / playback.transport.beatsPerSecond);
  } else {
    StopChannel(playback.music);
  }
}

// The side's share of each PreviewSize, by its order (Governed's unused).
constexpr double PreviewScales[] = {1, 1, 0.5, 0.25};

// The level the frame renders at: the full one paused; playing, a fixed
// preview size's, or the governor's, fed the time since the last frame it
// was fed (none after a frame it did not choose).
int LevelToRender(Playback& playback, double nowMs) {
  if (!playback.transport.playing) return 0;
  if (playback.previewSize != PreviewSize::Governed && !playback.smallerFailed) {
    return LevelNoSmallerThan(PreviewScales[int(playback.previewSize)]);
  }
  if (playback.frameStartMs >= 0) return GovernFrame(playback.governor, nowMs - playback.frameStartMs);
  return playback.governor.level;
}

// Whether the governor times this frame: it chose its level.
bool Governed(const Playback& playback) {
  return playback.transport.playing && (playback.previewSize == PreviewSize::Governed || playback.smallerFailed);
}

// A window resized since the last rendered frame: the picture is drawn again.
void NoteDrawableSize(Playback& playback) {
  Window* window = playback.engine->window;
  if (!window) return;
  int width = 0, height = 0;
  ClientSize(window, width, height);
  if (width == playback.drawableWidth && height == playback.drawableHeight) return;
  playback.drawableWidth = width;
  playback.drawableHeight = height;
  playback.redraw = true;
}

}  // namespace

double ReadTickClock(TickClock& clock) {
  const uint32_t tick = TickMilliseconds();
  if (clock.started) clock.ms += double(uint32_t(tick - clock.lastTick));
  clock.started = true;
  clock.lastTick = tick;
  return clock.ms;
}

double PlaybackMs(Playback& playback) {
  if (playback.fakeClock) return playback.fakeClock(playback.fakeClockData);
  return ReadTickClock(playback.ticks);
}

void StartPlayback(Playback& playback, double beat, double speed) {
  Transport& transport = playback.transport;
  const RenderState& render = playback.engine->render;
  transport = StartTransport(*render.timeline, render.production->beatsPerSecond, beat, speed, PlaybackMs(playback));
  playback.frameStartMs = -1;
  FollowWithMusic(playback, transport.anchorBeat);
  AdvanceLoadingBar(*playback.engine);
}

double AdvancePlayback(Playback& playback) {
  Transport& transport = playback.transport;
  Engine& engine = *playback.engine;
  const double nowMs = PlaybackMs(playback);
  // A jump restarts the music at the new beat: the position it reports
  // until then is the old one.
  if (playback.musicMovesClock && transport.playing && !transport.jumped && !ChannelEnded(playback.music)) {
    if (const double musicSeconds = ChannelSeconds(playback.music); musicSeconds >= 0) {
      FollowMusic(transport, musicSeconds, nowMs);
    }
  }
  const double beat = CurrentBeat(transport, nowMs);
  const bool jumped = TakeJump(transport);
  // After the clock: playing may have stopped at the last beat.
  const int level = LevelToRender(playback, nowMs);
  playback.frameStartMs = Governed(playback) ? nowMs : -1;
  if (level != engine.level) {
    // A level whose targets cannot be made ends the governing and the
    // fixed preview sizes: the frames go on at the level they were at.
    if (const std::string problem = UseLevel(engine, level); !problem.empty()) {
      std::fprintf(stderr, "beatmarch: rendering smaller failed (%s); the picture stays at %dx%d\n", problem.c_str(),
                   engine.render.ScreenWidth, engine.render.ScreenHeight);
      playback.governor.frameBudgetMs = 0;
      playback.governor.level = engine.level;
      playback.smallerFailed = true;
    }
    playback.frameStartMs = -1;
    playback.redraw = true;
  }
  if (playback.previewSize != playback.previewSeen) {
    playback.previewSeen = playback.previewSize;
    playback.redraw = true;
  }
  if (jumped) playback.redraw = true;
  if (jumped || MusicShouldPlay(playback) != playback.musicPlaying) FollowWithMusic(playback, beat);
  playback.beat = beat;
  const RenderState& render = engine.render;
  if (playback.pace) playback.pace->push_back({nowMs, beat, render.ScreenWidth, render.ScreenHeight});
  return beat;
}

bool RenderFrameAt(Engine& engine, double beat) {
  ChooseScreenTarget(engine);
  const float beats = float(beat);
  return RenderFrame(engine.render, beats / engine.render.production->beatsPerSecond, beats, false);
}

bool PlayFrameAt(Engine& engine, double beat) {
  if (!RenderFrameAt(engine, beat)) return false;
  // A frame stopped between passes is not shown: its caller is ending.
  if (!engine.render.abandoned) ShowFrame(engine);
  return true;
}

bool PlayFrame(Playback& playback, const FrameHooks& hooks) {
  void* data = hooks.data;
  if (hooks.beforeClock && hooks.beforeClock(data, playback) == Turn::End) return false;
  const double beat = AdvancePlayback(playback);
  if (playback.endsAfterLastBeat && playback.transport.ended) return false;
  const Turn before = hooks.beforeRender ? hooks.beforeRender(data, playback, beat) : Turn::Go;
  if (before == Turn::End) return false;
  Engine& engine = *playback.engine;
  NoteDrawableSize(playback);
  // Paused, the picture rendered at this beat is shown again until
  // something changes it (a hook's reload included).
  const bool playing = playback.transport.playing;
  playback.rendered = before == Turn::Go && (playing || playback.redraw);
  if (playback.rendered) {
    engine.keepsPicture = !playing;
    RenderFrameAt(engine, beat);
  }
  const Turn after = hooks.afterRender ? hooks.afterRender(data, playback) : Turn::Go;
  if (after == Turn::End) return false;
  // A frame stopped between passes is not shown either.
  const bool shown = before == Turn::Go && after == Turn::Go && !(playback.rendered && engine.render.abandoned);
  playback.redraw = playing || !shown;
  if (!shown) return true;
  if (hooks.overPicture && engine.window) {
    PresentFrame(engine);
    hooks.overPicture(data, playback, beat);
    SwapWindow(engine.window);
  } else {
    ShowFrame(engine);
  }
  return !hooks.afterShow || hooks.afterShow(data, playback, beat) != Turn::End;
}
