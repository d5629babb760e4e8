// The profiler: every pass a frame draws gets one timed row in its scene's
// group (the precalc frame apart), the passes it skips get none, and the
// printed table and the CSV carry a row for each.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "data/production.h"
#include "graph/pass_executor.h"
#include "graph/pass_profiler.h"
#include "graph/render_state.h"
#include "graph/render_targets.h"
#include "modes/profile_report.h"
#include "engine/program_assembly.h"
#include "platform/headless.h"

namespace {

const char CheapProgram[] = "#version 420\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n";

constexpr int Width = 64, Height = 36;  // the 1/64 targets hold no pixel and draw nothing

// The passes of `scene`'s list that a frame draws.
std::vector<int> DrawnPasses(const Timeline& timeline, int scene, bool precalc) {
  std::vector<int> passes;
  const ListEntries entries = EntriesOf(BuiltInProduction(),timeline.scenePassLists[scene]);
  for (int32_t e = entries.first; e < entries.end; ++e) {
    const int pass = PassOfEntry(BuiltInProduction(),e);
    const int target = Passes[pass].target;
    const TargetExtent size = TargetSize(BuiltInProduction(), target, Width, Height);
    // On the precalc frame every pass except those into the screen (target 0) draws; on other
    // frames passes into render-once targets are skipped. Either way a target with no width or
    // height draws nothing.
    const bool drawn = (precalc ? target != 0 : !RenderTargets[target].isStatic) && size.width > 0 && size.height > 0;
    if (drawn) passes.push_back(pass);
  }
  return passes;
}

// Through a temporary file rather than a memory stream, which Windows'
// C runtime lacks.
std::string PrintedProfile(const PassProfiler& profiler) {
  // The file is read back whole after printing, 4096 bytes at a time, until fread gives nothing
  // more.
  std::FILE* out = std::tmpfile();
  if (!out) return "";
  PrintProfile(profiler, BuiltInProduction(), ProductionTimeline, out);
  std::rewind(out);
  std::string printed;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, out)) > 0;) printed.append(buffer, got);
  std::fclose(out);
  return printed;
}

}  // namespace

TEST(Profiler, EveryDrawnPassHasARowInItsScene) {
  RenderState state;
  state.ScreenWidth = Width;
  state.ScreenHeight = Height;
  state.ScreenFramebuffer = CreateScreenFramebuffer(Width, Height);
  const char* const sources[] = {CheapProgram};
  // Every program slot gets the same cheap program, so the test times the profiler's bookkeeping
  // per pass, not shader cost.
  for (GLuint& program : state.Programs) program = CompileFragmentProgram(1, sources, "cheap");
  ASSERT_EQ(CreateRenderTargets(state), "");
  PassProfiler profiler;
  // One group per scene plus the precalc group; scene s is counted in group 1 + s.
  InitProfiler(profiler, ProductionTimeline.sceneCount);
  state.profiler = &profiler;

  const Timeline& timeline = ProductionTimeline;
  const struct {
    int scene;  // -1: the precalc frame
    float beat;
    int frames;
  } frames[] = {{-1, 0, 1}, {0, 8, 2}, {6, 100, 3}, {12, 230, 1}};
  for (const auto& f : frames) {
    // The last argument marks the precalc frame, which goes to PrecalcGroup and not to scene 0's
    // group.
    for (int i = 0; i < f.frames; ++i) RenderFrame(state, f.beat / 2.4333334f, f.beat, f.scene < 0);
  }
  // Finished before anything is read, so the printed table and the CSV carry every frame.
  FinishProfile(profiler);

  const std::string printed = PrintedProfile(profiler);
  const std::string csvPath = testing::TempDir() + "profile.csv";
  std::string error;
  ASSERT_TRUE(WriteProfileCsv(profiler, BuiltInProduction(), csvPath, error)) << error;
  std::ifstream csvFile(csvPath);
  const std::string csv((std::istreambuf_iterator<char>(csvFile)), std::istreambuf_iterator<char>());

  for (const auto& f : frames) {
    const int scene = f.scene < 0 ? 0 : f.scene;
    const int group = f.scene < 0 ? PrecalcGroup : 1 + f.scene;
    ASSERT_EQ(FindScene(timeline, f.beat).scene, scene);
    const FrameGroupStats& stats = profiler.groups[group];
    EXPECT_EQ(stats.gpu.count, f.frames) << "group " << group;
    EXPECT_EQ(stats.hostCpu.count, f.frames) << "group " << group;
    EXPECT_GT(stats.hostCpu.totalMs, 0) << "group " << group;
    const std::vector<int> drawn = DrawnPasses(timeline, scene, f.scene < 0);
    int timed = 0;
    // Counts the passes with any timing at all, so a skipped pass that got a row makes this exceed
    // the drawn count.
    for (int pass = 0; pass < PassCount; ++pass) timed += stats.passes[pass].count > 0;
    EXPECT_EQ(timed, int(drawn.size())) << "group " << group;
    for (int pass : drawn) {
      EXPECT_EQ(stats.passes[pass].count, f.frames) << "group " << group << " pass " << pass;
      // The table's row and the CSV's for this pass, each with the pass, its
      // program and its target by number and by name.
      const Production& demo = BuiltInProduction();
      const int program = demo.passes[size_t(pass)].program, target = demo.passes[size_t(pass)].target;
      char row[160];
      // Widths as in the printed table; the leading "\n  " ties the match to the start of a row,
      // so one pass's numbers cannot match inside another row.
      std::snprintf(row, sizeof row, "\n  %4d %-33s %3d %-30s %3d %-18s ", pass, demo.passes[size_t(pass)].name.c_str(),
                    program, demo.programs[size_t(program)].name.c_str(), target, demo.targets[size_t(target)].name.c_str());
      EXPECT_NE(printed.find(row), std::string::npos) << "no printed row for pass " << pass << ":\n" << printed;
      // A precalc row begins "precalc," and the ",pass," added below leaves an empty scene column
      // ("precalc,,pass,…"); a scene row begins "scene,6,pass,…".
      const std::string groupColumns = f.scene < 0 ? std::string("precalc,") : "scene," + std::to_string(f.scene);
      const std::string csvRow = "\n" + groupColumns + ",pass," + std::to_string(pass) + "," +
                                 std::to_string(program) + "," + std::to_string(target) + ",";
      const size_t at = csv.find(csvRow);
      ASSERT_NE(at, std::string::npos) << "no CSV row " << csvRow;
      // The matched row without its leading newline, up to the next newline.
      const std::string line = csv.substr(at + 1, csv.find('\n', at + 1) - at - 1);
      const std::string names =
          "," + demo.passes[size_t(pass)].name + "," + demo.programs[size_t(program)].name + "," + demo.targets[size_t(target)].name;
      // The names must be the row's last three columns; std::min keeps substr in range when the
      // row is shorter than the names.
      EXPECT_EQ(line.substr(line.size() - std::min(line.size(), names.size())), names) << line;
    }
  }
  // Checked after every frame, the profile and the CSV are done, so an error from any of them
  // fails here.
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
