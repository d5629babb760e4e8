// The whole timeline as a 60 fps clock plays it, at a tiny size, through the
// real programs and the real pass executor: no frame leaves a GL error,
// resident memory after the last frame is within 2 % of that after the first,
// and playback ends by itself exactly when the beat reaches the end.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "graph/pass_executor.h"
#include "data/production.h"
#include "engine/engine.h"
#include "engine/loading.h"
#include "engine/loading.h"
#include "engine/loading_screen.h"
#include "platform/headless.h"

namespace {

constexpr int Width = 64, Height = 36;
constexpr int FramesPerSecond = 60;
constexpr float EndBeat = 408;
// On llvmpipe the last frame holds about 1 % more than the first, in three
// steps that never repeat: about 1 MB in scene 1, when Mesa first replaces one
// of the 1 MB buffers it allocates every 530 frames or so, and the shader
// variants built at the first frames of World A and World B (about 150 and
// 190 KB). A leak of 300 bytes a frame crosses the limit over the whole run.
constexpr double AllowedGrowth = 0.02;

struct Moment {
  float seconds;
  float beats;
};

// As the main loop computes it: the elapsed time in double, then seconds and
// beats in float.
Moment MomentOfFrame(int frame) {
  const float seconds = float(double(frame) / FramesPerSecond);
  return {seconds, seconds * BeatsPerSecond};
}

long ResidentBytes() {
  long pages = 0, resident = 0;
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  const int read = std::fscanf(statm, "%ld %ld", &pages, &resident);
  std::fclose(statm);
  return read == 2 ? resident * sysconf(_SC_PAGESIZE) : 0;
}

// What the process holds once the driver has finished every queued frame and
// the allocator has given back the pages it keeps free. Without both, the
// reading swings by more than a megabyte with thread timing (llvmpipe keeps
// frames in flight; glibc keeps the upload buffers Mesa frees), enough to
// cross the limit in some runs with no leak at all. A leak is memory in use,
// so it is counted all the same.
long SettledResidentBytes() {
  glFinish();
  malloc_trim(0);
  return ResidentBytes();
}

std::string Where(int frame, Moment moment) {
  return "frame " + std::to_string(frame) + ", beat " + std::to_string(moment.beats) + ", scene " +
         std::to_string(FindScene(ProductionTimeline, moment.beats).scene);
}

}  // namespace

TEST(TimelineSoak, EveryFrameToTheEndRendersCleanlyWithoutGrowingAndThenStops) {
  Engine engine;
  ASSERT_EQ(LoadOffScreen(engine, Width, Height), "");
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "loading";

  long firstFrameBytes = 0;
  int frame = 0;
  for (;; ++frame) {
    const Moment moment = MomentOfFrame(frame);
    const bool rendered = RenderFrame(engine.render, moment.seconds, moment.beats, false);
    if (moment.beats >= EndBeat) {
      ASSERT_FALSE(rendered) << "a frame past the end rendered: " << Where(frame, moment);
      break;
    }
    ASSERT_TRUE(rendered) << "playback ended early: " << Where(frame, moment);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << Where(frame, moment);
    if (frame == 0) firstFrameBytes = SettledResidentBytes();
  }
  const long lastFrameBytes = SettledResidentBytes();
  ASSERT_GT(firstFrameBytes, 0) << "no resident size in /proc/self/statm";

  const std::vector<uint8_t> lastPicture = ReadScreen(engine.render.ScreenFramebuffer, Width, Height);
  const Moment later = MomentOfFrame(frame + 1);
  EXPECT_FALSE(RenderFrame(engine.render, later.seconds, later.beats, false)) << Where(frame + 1, later);
  EXPECT_EQ(ReadScreen(engine.render.ScreenFramebuffer, Width, Height), lastPicture)
      << "a frame past the end drew into the screen";

  const double growth = double(lastFrameBytes - firstFrameBytes) / double(firstFrameBytes);
  std::printf("%d frames; resident after the first: %ld KB, after the last: %ld KB (%+.2f %%)\n", frame,
              firstFrameBytes / 1024, lastFrameBytes / 1024, 100 * growth);
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory back in its quarantine, so resident
  // size grows by design there; its leak check stands in for this one.
  std::printf("resident growth not checked under AddressSanitizer\n");
#else
  EXPECT_LE(std::fabs(growth), AllowedGrowth)
      << "resident memory went from " << firstFrameBytes << " to " << lastFrameBytes << " bytes";
#endif
}
