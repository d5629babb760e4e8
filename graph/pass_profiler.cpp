/*
 * Accumulates GPU time per pass from GL_TIME_ELAPSED queries, and the host's CPU time per frame,
 * into one stats group per scene. The query lists are double-buffered: a frame records (pass,
 * query) pairs, and EndProfiledFrame first reads the previous frame's results, then swaps the new
 * list into the waiting slot. Query objects are recycled through a free pool. Calls must follow
 * BeginProfiledFrame, then Begin/EndProfiledPass pairs, then EndProfiledFrame; FinishProfile
 * drains the last waiting frame.
 */
#include "graph/pass_profiler.h"

#include "platform/cpu_clock.h"

#include <algorithm>
#include <iterator>

namespace {

void Add(TimeStats& stats, double ms) {
  ++stats.count;
  stats.totalMs += ms;
  stats.worstMs = std::max(stats.worstMs, ms);
}

// Reuses a pooled query, generating a new one only when the pool is empty.
GLuint TakeQuery(PassProfiler& profiler) {
  if (profiler.freeQueries.empty()) {
    GLuint query = 0;
    glGenQueries(1, &query);
    return query;
  }
  const GLuint query = profiler.freeQueries.back();
  profiler.freeQueries.pop_back();
  return query;
}

// Reads the waiting frame's queries (waiting for the GPU if it must) and
// returns them to the pool.
void CollectWaitingFrame(PassProfiler& profiler) {
  if (profiler.waitingGroup < 0) return;
  FrameGroupStats& group = profiler.groups[profiler.waitingGroup];
  // Cleared first, so passes not drawn in this frame show 0.
  std::fill(std::begin(profiler.lastPassMs), std::end(profiler.lastPassMs), 0.0);
  double frameMs = 0;
  for (const PendingPass& p : profiler.waiting) {
    GLuint64 nanoseconds = 0;
    // GL_QUERY_RESULT blocks until the GPU has the result.
    glGetQueryObjectui64v(p.query, GL_QUERY_RESULT, &nanoseconds);
    // For example, 2,500,000 ns becomes 2.5 ms.
    const double ms = double(nanoseconds) * 1e-6;
    Add(group.passes[p.pass], ms);
    // The += sums the times of entries that share a pass number.
    profiler.lastPassMs[p.pass] += ms;
    frameMs += ms;
    profiler.freeQueries.push_back(p.query);
  }
  Add(group.gpu, frameMs);
  profiler.lastGroup = profiler.waitingGroup;
  profiler.lastFrameMs = frameMs;
  profiler.waiting.clear();
  profiler.waitingGroup = -1;
}

}  // namespace

void InitProfiler(PassProfiler& profiler, int sceneCount) {
  // Group 0 is the precalc frame, so there is one group more than the scene count.
  profiler.groups.assign(size_t(1 + sceneCount), FrameGroupStats{});
}

void BeginProfiledFrame(PassProfiler& profiler, int group, int width, int height) {
  // A timeline replaced while playing may hold more scenes.
  if (group >= int(profiler.groups.size())) profiler.groups.resize(size_t(group) + 1);
  FrameGroupStats& stats = profiler.groups[size_t(group)];
  // smallestWidth 0 means no frame yet. Sizes are compared by area: 1280x720 (921,600) replaces
  // 1920x1080.
  if (stats.smallestWidth == 0 || width * height < stats.smallestWidth * stats.smallestHeight) {
    stats.smallestWidth = width;
    stats.smallestHeight = height;
  }
  // Largest starts at 0x0, so the first frame always sets it.
  if (width * height > stats.largestWidth * stats.largestHeight) {
    stats.largestWidth = width;
    stats.largestHeight = height;
  }
  profiler.recordingGroup = group;
  profiler.recording.clear();
  profiler.frameStartCpuMs = ThreadCpuMs();
}

void BeginProfiledPass(PassProfiler& profiler, int pass) {
  const GLuint query = TakeQuery(profiler);
  profiler.recording.push_back({pass, query});
  // Only one GL_TIME_ELAPSED query may be active at a time, so pass pairs must not nest.
  glBeginQuery(GL_TIME_ELAPSED, query);
}

void EndProfiledPass(PassProfiler&) { glEndQuery(GL_TIME_ELAPSED); }

void EndProfiledFrame(PassProfiler& profiler) {
  // The host's own time stops here: reading the previous frame back may wait
  // for the GPU, which is not the host's cost.
  Add(profiler.groups[profiler.recordingGroup].hostCpu, ThreadCpuMs() - profiler.frameStartCpuMs);
  // This must run before the swap, or the waiting list and its queries would be overwritten
  // unread.
  CollectWaitingFrame(profiler);
  std::swap(profiler.waiting, profiler.recording);
  profiler.waitingGroup = profiler.recordingGroup;
  profiler.recordingGroup = -1;
}

void FinishProfile(PassProfiler& profiler) { CollectWaitingFrame(profiler); }
