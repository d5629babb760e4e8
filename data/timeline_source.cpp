// The production's timeline: 20 scenes on the beat axis, each with its pass
// list and its uniform tracks in upload order. Times are beats from the
// scene's start. tools/pack_timeline packs this into the compiled-in tables.
//
// The values here are stand-ins until the production's keys are written: the
// grading is neutral, the effects are off and the camera moves slowly
// through each world.
#include "data/render_graph.h"
#include "timeline/timeline_builder.h"

namespace {

TrackSource Still(const char* name, float value) { return Track(name, {Constant(value)}); }

TrackSource Still3(const char* name, float x, float y, float z) {
  return Track(name, {Constant(x), Constant(y), Constant(z)});
}

// A straight flight from `from` to `to` over the scene's length.
TrackSource Flight(float length, const float from[3], const float to[3]) {
  return Track("uOrigin", {Keys(0, from[0]).Linear(length, to[0]), Keys(0, from[1]).Linear(length, to[1]),
                           Keys(0, from[2]).Linear(length, to[2])});
}

std::vector<TrackSource> Grading(bool aberration) {
  std::vector<TrackSource> tracks = {Still("uSaturation", 1), Still("uGamma", 1), Still("uLuminance", 1)};
  if (aberration) tracks.push_back(Still("uChromaticAberrationRadius", 0));
  return tracks;
}

std::vector<TrackSource> Join(std::vector<TrackSource> head, const std::vector<TrackSource>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

SceneSource TunnelScene(float start, float end, std::vector<TrackSource> effects, bool aberration) {
  const float from[3] = {0, 0, start}, to[3] = {0, 0.5f, end};
  effects.push_back(Flight(end - start, from, to));
  effects.push_back(Still3("uAngles", 0, 0, 0));
  return {start, end, PassListC, Join(effects, Grading(aberration))};
}

SceneSource CityScene(float start, float end) {
  const float from[3] = {40, 6, 2}, to[3] = {-40, 6, 2};
  return {start, end, PassListA,
          Join({Still("uDoorAnimation", 4), Flight(end - start, from, to), Still3("uAngles", 0.1f, -1.5707964f, 0)},
               Grading(true))};
}

SceneSource ValleyScene(float start, float end, bool party, bool jitter) {
  std::vector<TrackSource> tracks = {Still("uFlash", 0), Still3("uLightColor", 1, 1, 1), Still3("uLightPos", 0, 20, 0)};
  if (jitter) tracks.push_back(Still("uJitterCells", 0));
  if (party) {
    tracks.push_back(Still("uKaleido", 0));
    tracks.push_back(Still("uNeedsMoreParty", 0));
  }
  const float from[3] = {0, 10, start - 272}, to[3] = {0, 10, end - 272};
  tracks.push_back(Flight(end - start, from, to));
  tracks.push_back(Still3("uAngles", 0.2f, 0, 0));
  return {start, end, PassListB, Join(tracks, Grading(true))};
}

std::vector<SceneSource> Scenes() {
  const TrackSource jitter = Still("uJitterCells", 0), kaleido = Still("uKaleido", 0);
  const TrackSource flicker = Still("uFlicker", 0), fog = Still("uFogMode", 0);
  const TrackSource door = Still("uDoorAnimation", 0), doorColor = Still3("uDoorColor", 1, 1, 1);
  const TrackSource rings = Still3("uDoorRingAnim", 0, 0, 0);
  const std::vector<TrackSource> doorScene = {door, jitter, flicker, doorColor, rings};
  const std::vector<TrackSource> plain = {jitter, kaleido, flicker};
  return {
      TunnelScene(0, 16, {jitter, kaleido, flicker, fog}, true),
      TunnelScene(16, 24, {jitter, flicker}, false),
      TunnelScene(24, 40, doorScene, false),
      TunnelScene(40, 56, doorScene, false),
      TunnelScene(56, 72, plain, false),
      TunnelScene(72, 88, plain, false),
      TunnelScene(88, 120, plain, false),
      TunnelScene(120, 136, {door, jitter, kaleido, flicker, doorColor, rings}, false),
      TunnelScene(136, 152, plain, false),
      TunnelScene(152, 168, plain, false),
      TunnelScene(168, 200, plain, false),
      TunnelScene(200, 216, {jitter, flicker, fog}, true),
      CityScene(216, 248),
      CityScene(248, 272),
      ValleyScene(272, 302, true, true),
      ValleyScene(302, 330, false, false),
      ValleyScene(330, 344, false, false),
      ValleyScene(344, 372, true, false),
      ValleyScene(372, 400, true, false),
      ValleyScene(400, 408, true, false),
  };
}

}  // namespace

const std::vector<SceneSource>& ProductionScenes() {
  static const std::vector<SceneSource> scenes = Scenes();
  return scenes;
}
