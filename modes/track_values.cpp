/*
 * Finds the scene at the options' beat, evaluates that scene's tracks at the local beat, and
 * prints each track's uniform name with its components; a beat with no scene gives one stderr line
 * and returns 1.
 */
#include "modes/track_values.h"

#include <cstdio>

#include "modes/options.h"
#include "timeline/timeline.h"

int PrintTracks(const Options& options) {
  const Timeline& timeline = *options.timeline;
  const SceneAt at = FindScene(timeline, float(options.beat));
  // A negative scene means FindScene found none for the beat.
  if (at.scene < 0) {
    std::fprintf(stderr, "beatmarch: beat %g lies past the end of the timeline\n", options.beat);
    return 1;
  }
  TrackState state = {};
  EvaluateTracks(timeline, at.scene, at.localBeat, state);
  std::printf("scene %d local %g\n", at.scene, double(at.localBeat));
  for (int32_t i = 0; i < SceneTrackCount(timeline, at.scene); ++i) {
    const int32_t* track = SceneTrack(timeline, at.scene, i);
    std::printf("%s", timeline.names[TrackUniform(track)]);
    // Values are indexed by the track's place in the scene, then by component.
    for (int32_t c = 0; c < TrackComponentCount(track); ++c) std::printf(" %.7g", double(state.TrackValues[i][c]));
    std::printf("\n");
  }
  return 0;
}
