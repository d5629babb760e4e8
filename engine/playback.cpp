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
  const double nowMs = PlaybackMs(playback);
  int level = playback.engine->level;
  if (playback.frameStartMs >= 0) level = GovernFrame(playback.governor, nowMs - playback.frameStartMs);
  playback.frameStartMs = nowMs;
  // A jump restarts the music at the new beat: the position it reports
  // until then is the old one.
  if (playback.musicMovesClock && transport.playing && !transport.jumped && !ChannelEnded(playback.music)) {
    if (const double musicSeconds = ChannelSeconds(playback.music); musicSeconds >= 0) {
      FollowMusic(transport, musicSeconds, nowMs);
    }
  }
  const double beat = CurrentBeat(transport, nowMs);
  const bool jumped = TakeJump(transport);
  if (level != playback.engine->level) {
    // A level whose targets cannot be made ends the governing: the frames
    // go on at the level they were at.
    if (const std::string problem = UseLevel(*playback.engine, level); !problem.empty()) {
      std::fprintf(stderr, "beatmarch: rendering smaller to keep the frame rate failed (%s); the picture stays at %dx%d\n",
                   problem.c_str(), playback.engine->render.ScreenWidth, playback.engine->render.ScreenHeight);
      playback.governor.frameBudgetMs = 0;
    }
    playback.governor.level = playback.engine->level;
    playback.frameStartMs = -1;
  }
  if (jumped || MusicShouldPlay(playback) != playback.musicPlaying) FollowWithMusic(playback, beat);
  playback.beat = beat;
  const RenderState& render = playback.engine->render;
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
  if (before == Turn::Go) RenderFrameAt(engine, beat);
  const Turn after = hooks.afterRender ? hooks.afterRender(data, playback) : Turn::Go;
  if (after == Turn::End) return false;
  // A frame stopped between passes is not shown either.
  if (before == Turn::Skip || after == Turn::Skip || engine.render.abandoned) return true;
  if (hooks.overPicture && engine.window) {
    PresentFrame(engine);
    hooks.overPicture(data, playback, beat);
    SwapWindow(engine.window);
  } else {
    ShowFrame(engine);
  }
  return !hooks.afterShow || hooks.afterShow(data, playback, beat) != Turn::End;
}
