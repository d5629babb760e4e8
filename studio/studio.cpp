#include "studio/studio.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iterator>

#include "engine/engine.h"
#include "engine/playback.h"
#include "graph/pass_profiler.h"
#include "graph/presentation.h"
#include "graph/render_state.h"
#include "platform/overlay.h"
#include "studio/studio_data.h"
#include "studio/target_preview.h"

namespace {

// The overlay is laid out for a window 720 lines high and grows with taller
// ones; below that it keeps its size, as ImGui's font is a pixel font.
constexpr float LayoutHeight = 720;
// The side panel's share of the window's width, and its least width.
constexpr float PanelShare = 0.36f;
constexpr float PanelLeast = 300;
constexpr int PlotSamples = 96;
// How fast the shown pass times follow the measured ones, per frame.
constexpr double TimeSmoothing = 0.2;
constexpr size_t MostLogLines = 200;

enum class Tab { Tracks, Passes, Targets, Shaders, Count };
const char* const TabNames[int(Tab::Count)] = {"Tracks", "Passes", "Targets", "Shaders"};

const char* const ChannelNames[] = {"RGB", "R", "G", "B", "A"};
const char ComponentNames[] = "xyzw";

enum class Tone { Plain, Good, Warning, Error };

ImVec4 ToneColour(Tone tone) {
  switch (tone) {
    case Tone::Good: return ImVec4(0.45f, 0.9f, 0.45f, 1);
    case Tone::Warning: return ImVec4(1.0f, 0.75f, 0.3f, 1);
    case Tone::Error: return ImVec4(1.0f, 0.35f, 0.35f, 1);
    default: return ImVec4(0.9f, 0.9f, 0.9f, 1);
  }
}

// The scenes' blocks on the scrub bar, by world.
// A scene's colour on the strip, by its pass list's place among the
// production's lists; grey for a list that is none of them.
ImU32 ListColour(const Production& production, int32_t listStart, bool odd) {
  const int shade = odd ? 20 : 0;
  constexpr int Palette[][3] = {{60, 95, 150}, {60, 130, 80}, {125, 75, 140}, {150, 105, 60}, {60, 130, 135}};
  constexpr int PaletteSize = int(sizeof Palette / sizeof Palette[0]);
  for (size_t i = 0; i < production.lists.size(); ++i) {
    if (production.lists[i].start != listStart) continue;
    const int* rgb = Palette[i % PaletteSize];
    return IM_COL32(rgb[0] + shade, rgb[1] + shade, rgb[2] + shade, 255);
  }
  return IM_COL32(90 + shade, 90 + shade, 90 + shade, 255);
}

struct LogLine {
  std::string text;
  Tone tone;
};

// The compile errors of one reload, shown until every program they broke
// has built again.
struct ErrorSet {
  std::vector<int> programs;
  std::vector<std::string> lines;
};

}  // namespace

struct Studio {
  Overlay* overlay = nullptr;
  bool shown = true;
  Tab selectTab = Tab::Count;  // a tab to bring forward at the next frame

  // The pass profiler the studio turned on while shown (none with --profile,
  // whose own it reads).
  PassProfiler ownProfiler;
  bool profiling = false;
  int timedGroup = -1;
  double passMs[MaxPasses] = {};
  double frameMs = 0;

  int texture = 3;  // the G-buffer's colour
  int channel = 0;
  bool linear = false;
  float exposure = 0;
  TargetPreview preview;

  std::vector<LogLine> log;
  std::vector<ErrorSet> errors;
  std::string timelineProblem;  // the timeline file's last save, while it does not read
  LogLine latest;  // the newest news, for the transport strip
};

namespace {

int SceneOfBeat(const Timeline& timeline, double beat) {
  const SceneAt at = FindScene(timeline, float(beat));
  return at.scene >= 0 ? at.scene : timeline.sceneCount - 1;
}

std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  char text[16] = "";
  if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%H:%M:%S", local);
  return text;
}

void AddLog(Studio& studio, const std::string& text, Tone tone) {
  if (studio.log.size() >= MostLogLines) studio.log.erase(studio.log.begin());
  studio.log.push_back({text, tone});
}

// The pass times of the last frame timed, followed smoothly while the scene
// stays, taken as they are when it changes.
void FollowPassTimes(Studio& studio, const PassProfiler* profiler) {
  if (!profiler || profiler->lastGroup < 0) return;
  const bool fresh = profiler->lastGroup != studio.timedGroup;
  const double follow = fresh ? 1.0 : TimeSmoothing;
  for (int pass = 0; pass < MaxPasses; ++pass) {
    studio.passMs[pass] += follow * (profiler->lastPassMs[pass] - studio.passMs[pass]);
  }
  studio.frameMs += follow * (profiler->lastFrameMs - studio.frameMs);
  studio.timedGroup = profiler->lastGroup;
}

// ---- The transport strip ----

// The bar of the whole timeline: the scenes as blocks labelled with number
// and world, the loop, the playhead. Dragging over it seeks.
void ScrubBar(Playback& playback, double beat, float height) {
  Transport& transport = playback.transport;
  const Timeline& timeline = *transport.timeline;
  const Production& production = *playback.engine->render.production;
  const double end = TimelineEnd(timeline);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  ImGui::InvisibleButton("scrub", ImVec2(width, height));
  const auto xOf = [&](double b) { return origin.x + float(b / end) * width; };
  const ImVec2 far(origin.x + width, origin.y + height);

  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (int scene = 0; scene < timeline.sceneCount; ++scene) {
    const float x0 = xOf(SceneStart(timeline, scene)), x1 = xOf(SceneEnd(timeline, scene));
    const std::string list = SceneListName(production, timeline, scene);
    draw->AddRectFilled(ImVec2(x0, origin.y), ImVec2(x1, far.y),
                        ListColour(production, timeline.scenePassLists[scene], scene % 2 == 1));
    draw->AddLine(ImVec2(x0, origin.y), ImVec2(x0, far.y), IM_COL32(20, 20, 20, 255));
    char label[48];
    std::snprintf(label, sizeof label, "%d %s", scene, list.c_str());
    if (ImGui::CalcTextSize(label).x + 4 > x1 - x0) std::snprintf(label, sizeof label, "%d", scene);
    if (ImGui::CalcTextSize(label).x + 4 <= x1 - x0) {
      draw->AddText(ImVec2(x0 + 2, origin.y + 1), IM_COL32(235, 235, 235, 255), label);
    }
  }
  if (transport.looping) {
    draw->AddRectFilled(ImVec2(xOf(transport.loopStart), far.y - height * 0.3f), ImVec2(xOf(transport.loopEnd), far.y),
                        IM_COL32(240, 200, 60, 200));
  }
  const float playhead = xOf(beat);
  draw->AddLine(ImVec2(playhead, origin.y), ImVec2(playhead, far.y), IM_COL32(255, 60, 60, 255), 2.0f);

  const double mouseBeat =
      std::clamp(double(ImGui::GetIO().MousePos.x - origin.x) / width * end, 0.0, LastBeat(transport));
  if (ImGui::IsItemActive() && std::abs(mouseBeat - beat) > 1e-6) {
    SeekTo(transport, mouseBeat, PlaybackMs(playback));
  } else if (ImGui::IsItemHovered()) {
    const int scene = SceneOfBeat(timeline, mouseBeat);
    ImGui::SetTooltip("beat %.2f: scene %d, list %s", mouseBeat, scene,
                      SceneListName(production, timeline, scene).c_str());
  }
}

float StripHeight() {
  const ImGuiStyle& style = ImGui::GetStyle();
  return 2 * style.WindowPadding.y + ImGui::GetFrameHeightWithSpacing() + 1.6f * ImGui::GetFrameHeight() +
         style.ItemSpacing.y + ImGui::GetTextLineHeight();
}

void TransportStrip(Studio& studio, Playback& playback, double beat, double framesPerSecond, float width,
                    float height) {
  Transport& transport = playback.transport;
  const Timeline& timeline = *transport.timeline;
  const float stripHeight = StripHeight();
  ImGui::SetNextWindowPos(ImVec2(0, height - stripHeight), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(width, stripHeight), ImGuiCond_Always);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                 ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoSavedSettings;
  ImGui::Begin("transport", nullptr, flags);
  if (ImGui::Button(transport.playing ? "Pause" : "Play ")) TogglePause(transport, PlaybackMs(playback));
  ImGui::SameLine();
  bool looping = transport.looping;
  if (ImGui::Checkbox("loop", &looping)) ToggleLoop(transport, PlaybackMs(playback));
  ImGui::SameLine();
  const int scene = SceneOfBeat(timeline, beat);
  const RenderState& render = playback.engine->render;
  ImGui::Text("|  scene %d, list %s   %.2f of %g   beat %.2f of %g   %.1f fps at %dx%d", scene,
              SceneListName(*render.production, timeline, scene).c_str(), beat - SceneStart(timeline, scene),
              double(SceneEnd(timeline, scene) - SceneStart(timeline, scene)), beat, double(TimelineEnd(timeline)),
              framesPerSecond, render.ScreenWidth, render.ScreenHeight);
  ScrubBar(playback, beat, 1.6f * ImGui::GetFrameHeight());
  // The reloads' news: a timeline that does not read, and a compile error,
  // stay until a save that does.
  if (!studio.timelineProblem.empty()) {
    ImGui::TextColored(ToneColour(Tone::Error), "%s", studio.timelineProblem.c_str());
  } else if (!studio.errors.empty()) {
    ImGui::TextColored(ToneColour(Tone::Error), "%s", studio.errors.front().lines.front().c_str());
  } else if (!studio.latest.text.empty()) {
    ImGui::TextColored(ToneColour(studio.latest.tone), "%s", studio.latest.text.c_str());
  } else {
    ImGui::TextDisabled("Drag the bar to seek; F1 hides the overlay.");
  }
  ImGui::End();
}

// ---- Tracks ----

const char* TrackName(const Timeline& timeline, int scene, int track) {
  return timeline.names[TrackUniform(SceneTrack(timeline, scene, track))];
}

// One component's curve: the samples as a line, the keys as dots (squares
// where a step starts), the playhead; hovering a key tells it.
void CurvePlot(const TrackPlot& plot, double length, double localBeat, float height) {
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  ImGui::InvisibleButton("plot", ImVec2(width, height));
  const bool hovered = ImGui::IsItemHovered();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  draw->AddRectFilled(origin, ImVec2(origin.x + width, origin.y + height), IM_COL32(25, 25, 30, 220));
  const float margin = 2;
  const auto xOf = [&](double beat) { return origin.x + float(beat / length) * width; };
  const auto yOf = [&](float value) {
    return origin.y + height - margin - (value - plot.low) / (plot.high - plot.low) * (height - 2 * margin);
  };
  std::vector<ImVec2> line;
  line.reserve(plot.beats.size());
  for (size_t i = 0; i < plot.beats.size(); ++i) line.push_back(ImVec2(xOf(plot.beats[i]), yOf(plot.values[i])));
  draw->AddPolyline(line.data(), int(line.size()), IM_COL32(120, 200, 255, 255), 0, 1.0f);

  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const PlotKey* under = nullptr;
  for (const PlotKey& key : plot.keys) {
    if (key.beat < 0 || key.beat > length) continue;
    const ImVec2 at(xOf(key.beat), yOf(key.value));
    if (key.step) {
      draw->AddRectFilled(ImVec2(at.x - 2.5f, at.y - 2.5f), ImVec2(at.x + 2.5f, at.y + 2.5f),
                          IM_COL32(255, 200, 80, 255));
    } else {
      draw->AddCircleFilled(at, 2.5f, IM_COL32(255, 255, 255, 255));
    }
    if (hovered && std::abs(mouse.x - at.x) <= 4 && std::abs(mouse.y - at.y) <= 4) under = &key;
  }
  const float playhead = xOf(localBeat);
  draw->AddLine(ImVec2(playhead, origin.y), ImVec2(playhead, origin.y + height), IM_COL32(255, 60, 60, 255));
  if (!under) return;
  if (under->step) {
    ImGui::SetTooltip("beat %.3f\nvalue %.5g\nstep: holds until the next key", under->beat, under->value);
  } else {
    ImGui::SetTooltip("beat %.3f\nvalue %.5g\ntangents %.5g, %.5g", under->beat, under->value, under->m0, under->m1);
  }
}

void TracksTab(const RenderState& render, double beat) {
  const Timeline& timeline = *render.timeline;
  const int scene = SceneOfBeat(timeline, beat);
  const int tracks = SceneTrackCount(timeline, scene);
  const double length = SceneEnd(timeline, scene) - SceneStart(timeline, scene);
  const double localBeat = beat - SceneStart(timeline, scene);
  ImGui::Text("scene %d: %d tracks over %g beats", scene, tracks, length);
  ImGui::BeginChild("tracks");
  const float valueWidth = ImGui::CalcTextSize("w -0000.000").x;
  for (int t = 0; t < tracks; ++t) {
    ImGui::PushID(t);
    ImGui::TextColored(ToneColour(Tone::Warning), "%s", TrackName(timeline, scene, t));
    for (int c = 0; c < TrackComponentCount(SceneTrack(timeline, scene, t)); ++c) {
      ImGui::PushID(c);
      // Wider values in the exponent form, so that they fit the column.
      const double value = render.tracks.TrackValues[t][c];
      ImGui::Text(std::fabs(value) < 10000 ? "%c %.3f" : "%c %.3g", ComponentNames[c], value);
      ImGui::SameLine(valueWidth + ImGui::GetStyle().ItemSpacing.x);
      // Sampled anew every frame: a few thousand evaluations, and never
      // behind a timeline that changed.
      CurvePlot(PlotTrack(timeline, scene, t, c, PlotSamples), length, localBeat, 1.4f * ImGui::GetFrameHeight());
      ImGui::PopID();
    }
    ImGui::PopID();
  }
  ImGui::EndChild();
}

// ---- Passes ----

std::string InputNames(const Production& production, const PassRow& row) {
  std::string names;
  for (size_t unit = 0; unit < row.inputs.size(); ++unit) {
    names += (names.empty() ? "" : ", ") + TextureName(production, row.inputs[unit]);
    if (int(unit) == row.zeroInput) names += " (read as zero: nothing reflects)";
  }
  return names;
}

void PassesTab(Studio& studio, const RenderState& render, double beat) {
  const Timeline& timeline = *render.timeline;
  const int scene = SceneOfBeat(timeline, beat);
  const Production& production = *render.production;
  const std::vector<PassRow> table =
      ScenePassTable(production, timeline, scene, render.ScreenWidth, render.ScreenHeight, render.plan);
  const bool timed = studio.timedGroup == 1 + scene;
  if (timed) {
    ImGui::TextWrapped("GPU %.2f ms a frame, post-processing %.0f%% of it", studio.frameMs,
                       PostShare(table, studio.passMs));
  } else {
    ImGui::TextDisabled("timing the passes...");
  }
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollX | ImGuiTableFlags_ScrollY |
                                ImGuiTableFlags_SizingFixedFit | ImGuiTableFlags_BordersInnerV;
  if (!ImGui::BeginTable("passes", 6, flags)) return;
  ImGui::TableSetupScrollFreeze(2, 1);
  const char* const headers[] = {"#", "GPU ms", "pass", "program", "target", "inputs"};
  for (const char* header : headers) ImGui::TableSetupColumn(header);
  ImGui::TableHeadersRow();
  const float barWidth = ImGui::CalcTextSize("00.000 ms").x;
  for (const PassRow& row : table) {
    ImGui::TableNextRow();
    if (!row.drawn) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TableNextColumn();
    ImGui::Text("%d", row.pass);
    ImGui::TableNextColumn();
    if (row.leftOut) {
      ImGui::TextUnformatted("left out");
    } else if (!row.drawn) {
      ImGui::TextUnformatted("skipped");
    } else if (timed) {
      char label[32];
      std::snprintf(label, sizeof label, "%.2f", studio.passMs[row.pass]);
      const float share = studio.frameMs > 0 ? float(studio.passMs[row.pass] / studio.frameMs) : 0.0f;
      ImGui::ProgressBar(share, ImVec2(barWidth, 0), label);
    }
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(production.passes[size_t(row.pass)].name.c_str());
    ImGui::TableNextColumn();
    ImGui::Text("%d %s", row.program, row.programName.c_str());
    ImGui::TableNextColumn();
    ImGui::Text("%d %s", row.target, production.targets[size_t(row.target)].name.c_str());
    ImGui::TableNextColumn();
    ImGui::TextUnformatted(InputNames(production, row).c_str());
    if (!row.drawn) ImGui::PopStyleColor();
  }
  ImGui::EndTable();
}

// ---- Targets ----

void TargetsTab(Studio& studio, const RenderState& render) {
  const Production& production = *render.production;
  const std::vector<TextureRow> list = TextureList(production, render.ScreenWidth, render.ScreenHeight);
  const auto label = [&](const TextureRow& row) {
    char text[160];
    std::snprintf(text, sizeof text, "%d %s (%dx%d)", row.texture, TextureName(production, row.texture).c_str(),
                  row.width, row.height);
    return std::string(text);
  };
  if (list.empty()) {
    ImGui::TextDisabled("this production draws into no target but the screen");
    return;
  }
  studio.texture = std::clamp(studio.texture, 0, int(list.size()) - 1);
  const TextureRow& shown = list[size_t(studio.texture)];
  if (ImGui::BeginCombo("texture", label(shown).c_str())) {
    for (const TextureRow& row : list) {
      if (ImGui::Selectable(label(row).c_str(), row.texture == studio.texture)) studio.texture = row.texture;
    }
    ImGui::EndCombo();
  }
  for (int c = 0; c < int(std::size(ChannelNames)); ++c) {
    if (c > 0) ImGui::SameLine();
    ImGui::RadioButton(ChannelNames[c], &studio.channel, c);
  }
  ImGui::SameLine();
  ImGui::Checkbox("linear", &studio.linear);
  ImGui::SliderFloat("exposure", &studio.exposure, -10, 10, "%.1f stops");

  if (shown.width == 0) {
    ImGui::TextDisabled("This target holds no pixel at %dx%d.", render.ScreenWidth, render.ScreenHeight);
    return;
  }
  const ImVec2 room = ImGui::GetContentRegionAvail();
  const float textRoom = ImGui::GetTextLineHeightWithSpacing();
  const PictureRect fit = FitPicture(shown.width, shown.height, std::max(1, int(room.x)),
                                     std::max(1, int(room.y - textRoom)));
  const GLuint preview = DrawPreview(studio.preview, render.Textures[shown.texture], fit.width, fit.height,
                                     PreviewChannel(studio.channel), studio.exposure, studio.linear);
  if (!preview) {
    ImGui::TextColored(ToneColour(Tone::Error), "The preview cannot be drawn.");
    return;
  }
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  ImGui::Image(ImTextureID(intptr_t(preview)), ImVec2(float(fit.width), float(fit.height)), ImVec2(0, 1), ImVec2(1, 0));
  if (!ImGui::IsItemHovered()) {
    ImGui::TextDisabled("%dx%d; hover it for a texel's floats", shown.width, shown.height);
    return;
  }
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  const int x = std::clamp(int((mouse.x - corner.x) / float(fit.width) * float(shown.width)), 0, shown.width - 1);
  const int y = std::clamp(int((1 - (mouse.y - corner.y) / float(fit.height)) * float(shown.height)), 0,
                           shown.height - 1);
  float texel[4] = {};
  if (ReadTexel(studio.preview, render.Textures[shown.texture], x, y, texel)) {
    ImGui::Text("(%d, %d): %.5g %.5g %.5g %.5g", x, y, double(texel[0]), double(texel[1]), double(texel[2]),
                double(texel[3]));
  }
}

// ---- Shaders ----

void ShadersTab(const Studio& studio) {
  for (const ErrorSet& set : studio.errors) {
    for (const std::string& line : set.lines) {
      ImGui::PushStyleColor(ImGuiCol_Text, ToneColour(Tone::Error));
      ImGui::TextWrapped("%s", line.c_str());
      ImGui::PopStyleColor();
    }
  }
  if (!studio.errors.empty()) ImGui::Separator();
  if (studio.log.empty()) {
    ImGui::TextWrapped("No reload yet. Started with --shaders DIR, development mode rebuilds a program here "
                       "whenever a fragment file it uses is saved.");
    return;
  }
  ImGui::BeginChild("log");
  for (const LogLine& line : studio.log) {
    ImGui::PushStyleColor(ImGuiCol_Text, ToneColour(line.tone));
    ImGui::TextWrapped("%s", line.text.c_str());
    ImGui::PopStyleColor();
  }
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

void SidePanel(Studio& studio, const RenderState& render, double beat, float width, float height) {
  const float panelWidth = std::min(width, std::max(PanelShare * width, PanelLeast));
  ImGui::SetNextWindowPos(ImVec2(width - panelWidth, 0), ImGuiCond_Always);
  ImGui::SetNextWindowSize(ImVec2(panelWidth, height - StripHeight()), ImGuiCond_Always);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings;
  if (ImGui::Begin("beatmarch studio (F1 hides)", nullptr, flags) && ImGui::BeginTabBar("tabs")) {
    for (int tab = 0; tab < int(Tab::Count); ++tab) {
      const ImGuiTabItemFlags select = studio.selectTab == Tab(tab) ? ImGuiTabItemFlags_SetSelected : 0;
      if (!ImGui::BeginTabItem(TabNames[tab], nullptr, select)) continue;
      switch (Tab(tab)) {
        case Tab::Tracks: TracksTab(render, beat); break;
        case Tab::Passes: PassesTab(studio, render, beat); break;
        case Tab::Targets: TargetsTab(studio, render); break;
        default: ShadersTab(studio); break;
      }
      ImGui::EndTabItem();
    }
    studio.selectTab = Tab::Count;
    ImGui::EndTabBar();
  }
  ImGui::End();
}

void ForgetErrorsOf(Studio& studio, const std::vector<int>& programs) {
  for (ErrorSet& set : studio.errors) {
    for (int program : programs) {
      set.programs.erase(std::remove(set.programs.begin(), set.programs.end(), program), set.programs.end());
    }
  }
  studio.errors.erase(std::remove_if(studio.errors.begin(), studio.errors.end(),
                                     [](const ErrorSet& set) { return set.programs.empty(); }),
                      studio.errors.end());
}

}  // namespace

Studio* OpenStudio(Engine& engine) {
  std::string error;
  Overlay* overlay = OpenOverlay(engine.window, error);
  if (!overlay) {
    std::fprintf(stderr, "beatmarch: development mode goes on without its overlay: %s\n", error.c_str());
    return nullptr;
  }
  auto* studio = new Studio;
  studio->overlay = overlay;
  SetOverlayShown(overlay, studio->shown);
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0;
  style.Colors[ImGuiCol_WindowBg].w = 0.88f;
  return studio;
}

void ToggleStudio(Studio* studio) {
  if (!studio) return;
  studio->shown = !studio->shown;
  SetOverlayShown(studio->overlay, studio->shown);
}

bool StudioShown(const Studio* studio) { return studio && studio->shown; }

void ViewTexture(Studio* studio, int texture) {
  if (!studio) return;
  studio->texture = std::clamp(texture, 0, MaxTextures - 1);
  studio->selectTab = Tab::Targets;
}

void BeforeStudioFrame(Studio* studio, Engine& engine) {
  if (!studio) return;
  RenderState& render = engine.render;
  if (studio->shown && !render.profiler) {
    InitProfiler(studio->ownProfiler, render.timeline->sceneCount);
    render.profiler = &studio->ownProfiler;
    studio->profiling = true;
  } else if (!studio->shown && studio->profiling) {
    FinishProfile(studio->ownProfiler);
    render.profiler = nullptr;
    studio->profiling = false;
    studio->timedGroup = -1;
  }
}

void DrawStudio(Studio* studio, Engine& engine, Playback& playback, double beat, double framesPerSecond,
                GLuint framebuffer, int width, int height) {
  if (!studio || !studio->shown || width <= 0 || height <= 0) return;
  FollowPassTimes(*studio, engine.render.profiler);
  ImGui::GetIO().FontGlobalScale = std::max(1.0f, float(height) / LayoutHeight);
  BeginOverlayFrame(studio->overlay, width, height);
  TransportStrip(*studio, playback, beat, framesPerSecond, float(width), float(height));
  SidePanel(*studio, engine.render, beat, float(width), float(height));
  GLint drawFramebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  EndOverlayFrame(studio->overlay);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
}

void NoteShaderReload(Studio* studio, const ShaderNews& news) {
  if (!studio) return;
  const std::string when = TimeOfDay() + "  ";
  for (const std::string& note : news.notes) AddLog(*studio, when + note, Tone::Warning);
  if (!news.rebuilt.empty()) {
    studio->latest = {when + "rebuilt " + news.rebuilt, Tone::Good};
    AddLog(*studio, studio->latest.text, Tone::Good);
  }
  // A program that builds again takes its errors with it, one that fails
  // again has only its latest.
  ForgetErrorsOf(*studio, news.rebuiltPrograms);
  ForgetErrorsOf(*studio, news.failedPrograms);
  if (!news.failedPrograms.empty()) {
    // A failure without a log still says which programs keep their build.
    studio->errors.push_back({news.failedPrograms, news.errors.empty() ? std::vector<std::string>{news.keepsRunning}
                                                                        : news.errors});
    for (const std::string& line : news.errors) AddLog(*studio, when + line, Tone::Error);
    AddLog(*studio, when + news.keepsRunning, Tone::Warning);
  }
}

void NoteShaderLine(Studio* studio, const std::string& line) {
  if (!studio) return;
  studio->latest = {TimeOfDay() + "  " + line, Tone::Warning};
  AddLog(*studio, studio->latest.text, Tone::Warning);
}

void NoteTimeline(Studio* studio, const std::string& problem) {
  if (!studio || problem == studio->timelineProblem) return;
  const std::string when = TimeOfDay() + "  ";
  if (problem.empty()) {
    studio->latest = {when + "the timeline file reads again and plays", Tone::Good};
    AddLog(*studio, studio->latest.text, Tone::Good);
  } else {
    AddLog(*studio, when + problem, Tone::Error);
  }
  studio->timelineProblem = problem;
}

void CloseStudio(Studio* studio, Engine& engine) {
  if (!studio) return;
  // The run's profile report, if any, is not the studio's.
  if (studio->profiling) engine.render.profiler = nullptr;
  FreePreview(studio->preview);
  CloseOverlay(studio->overlay);
  delete studio;
}
