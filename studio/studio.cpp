/*
 * Runs the development-mode studio: a Dear ImGui overlay with a transport strip along the bottom
 * and a side panel of tabs (Tracks, Tracker, Passes, Targets, Log) over the running engine. The
 * host calls BeforeStudioFrame before rendering, so the studio can hook in its own pass profiler,
 * and DrawStudio after it. DrawStudio follows the pass times and the played timeline, takes the
 * undo, redo and save keys, draws both windows, and renders the overlay into the given
 * framebuffer. The editors report through an EditorFrame, which sets `handOver`; the host then
 * takes the edited timeline with TakeStudioTimeline and a finished save with TakeStudioSave. Every
 * entry point but OpenStudio returns at once on a null Studio, which is what OpenStudio gives when
 * the overlay cannot open.
 */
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
#include "data/timeline_file.h"
#include "platform/file_system.h"
#include "platform/output_file.h"
#include "platform/overlay.h"
#include "studio/curve_editor.h"
#include "studio/studio_data.h"
#include "studio/target_preview.h"

namespace {

// The overlay is laid out for a window 720 lines high and grows with taller
// ones; below that it keeps its size, as ImGui's font is a pixel font.
constexpr float LayoutHeight = 720;
// The side panel's first share of the window's width, and its least width.
constexpr float PanelShare = 0.4f;
// SidePanel takes min(width, max(0.4 × width, 300)): a 640-wide window gets 300, a 1920-wide one
// 768, and a 200-wide one all 200.
constexpr float PanelLeast = 300;
// How fast the shown pass times follow the measured ones, per frame.
constexpr double TimeSmoothing = 0.2;
// AddLog erases the oldest line before it adds one once this many are kept, so the log never grows
// past 200.
constexpr size_t MostLogLines = 200;
// A Shift-drawn loop snaps to steps of this many beats unless Ctrl is held; with Ctrl it snaps to
// the grid.
constexpr double BarBeats = 4;

// The order must match TabNames. `Count` also means "no tab to bring forward" in `selectTab`.
enum class Tab { Tracks, Tracker, Passes, Targets, Log, Count };
const char* const TabNames[int(Tab::Count)] = {"Tracks", "Tracker", "Passes", "Targets", "Log"};

// The radio buttons store the index, which TargetsTab casts straight to PreviewChannel, so this
// order is the channel's value.
const char* const ChannelNames[] = {"RGB", "R", "G", "B", "A"};

// The grid the curves snap to and the keys step by, in beats.
const struct {
  const char* name;
  float beats;
} Grids[] = {{"1/16", 0.0625f}, {"1/8", 0.125f}, {"1/4", 0.25f}, {"1/2", 0.5f}, {"1", 1}, {"2", 2}, {"4", 4}};
// An index into Grids: 2 is the quarter-beat grid.
constexpr int DefaultGrid = 2;

enum class Tone { Plain, Good, Warning, Error };

// Plain, and any tone not listed, falls back to light grey.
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
  // Odd scenes are lightened by 20 in each channel, so two neighbouring scenes on the same list
  // stay apart on the strip.
  const int shade = odd ? 20 : 0;
  constexpr int Palette[][3] = {{60, 95, 150}, {60, 130, 80}, {125, 75, 140}, {150, 105, 60}, {60, 130, 135}};
  constexpr int PaletteSize = int(sizeof Palette / sizeof Palette[0]);
  // The first list whose start matches gives the colour. The palette wraps after five lists: the
  // sixth list (i = 5) shares the first list's blue.
  for (size_t i = 0; i < production.lists.size(); ++i) {
    if (production.lists[i].start != listStart) continue;
    const int* rgb = Palette[i % PaletteSize];
    return IM_COL32(rgb[0] + shade, rgb[1] + shade, rgb[2] + shade, 255);
  }
  // A start that matches no list gets grey, shaded the same way.
  return IM_COL32(90 + shade, 90 + shade, 90 + shade, 255);
}

struct LogLine {
  std::string text;
  Tone tone;
};

// The compile errors of one reload, shown until every program they broke
// has built again.
struct ErrorSet {
  // The programs still failing from this reload. ForgetErrorsOf removes a program once it builds
  // or fails anew, and the set goes when none are left.
  std::vector<int> programs;
  std::vector<std::string> lines;
};

}  // namespace

// The studio's state across frames, allocated by OpenStudio and deleted by CloseStudio. It holds
// the overlay, the edit of the timeline and what must reach playback, save state, the profiler it
// may own, the Targets preview's settings, and the log with its error sets.
struct Studio {
  // Opened by OpenStudio and closed by CloseStudio.
  Overlay* overlay = nullptr;
  bool shown = true;
  Tab selectTab = Tab::Count;  // a tab to bring forward at the next frame
  // The display size the windows were laid out for: a new size lays them
  // out again.
  float laidOutWidth = 0, laidOutHeight = 0;

  // The timeline as the window edits it. `edit.view` plays once an edit
  // was made (the engine's timeline is then it); a timeline replaced from
  // outside (a reload) starts the edit again from it.
  TimelineEdit edit;
  // Stays false until FollowPlayedTimeline first calls StartEdit. StudioHoldsEdits reports no
  // edits before then.
  bool editStarted = false;
  const Timeline* editedFrom = nullptr;  // the timeline StartEdit took
  CurveEditor editor;
  bool handOver = false;  // the edit changed: playback takes edit.view
  bool timelineReplaced = false;  // a reload replaced the timeline that plays
  SceneSource firstScene;  // the first scene as playback last took it
  // An index into Grids, chosen in the strip's combo.
  int grid = DefaultGrid;
  // SidePanel clears this each frame and TrackerTab sets it from its frame, so it holds only while
  // the Tracker tab is drawn and has the keyboard.
  bool takesNavigation = false;
  // Where Ctrl+S writes: the timeline file, "" while the built-in timeline
  // plays (the window then asks for a new file).
  std::string timelineFile;
  // Set by Save; SaveAsPopup opens the popup once and clears it.
  bool askingPath = false;
  // The popup's text buffer. Its text stays between openings.
  char pathField[512] = "timeline.toml";
  // Shown in red under the field until a save or a cancel clears it.
  std::string askProblem;
  std::string replaceAsked;  // an existing file the next Save replaces
  std::string savedTo;       // a save not yet told to the file watcher
  // The pass row clicked in Passes, or -1. A click on the selected row returns it to -1.
  int selectedPass = -1;
  bool loopDragging = false;  // Shift-drawing a loop on the strip, from loopFrom
  // A beat already snapped, where the Shift-drag began.
  double loopFrom = 0;

  // The pass profiler the studio turned on while shown (none with --profile,
  // whose own it reads).
  PassProfiler ownProfiler;
  // True only while `ownProfiler` is the render state's profiler, so BeforeStudioFrame and
  // CloseStudio unhook only the studio's own.
  bool profiling = false;
  // The profiler group the shown times came from, or -1. PassesTab shows the times as the scene's
  // only when this equals 1 + scene.
  int timedGroup = -1;
  // Indexed by pass number and smoothed by FollowPassTimes.
  double passMs[MaxPasses] = {};
  double frameMs = 0;

  int texture = 3;  // the G-buffer's colour
  // An index into ChannelNames.
  int channel = 0;
  bool linear = false;
  // In stops, from -10 to 10 on the slider.
  float exposure = 0;
  TargetPreview preview;

  std::vector<LogLine> log;
  std::vector<ErrorSet> errors;
  std::string timelineProblem;  // the timeline file's last save, while it does not read
  // The text carries its time stamp; the transport strip shows it.
  LogLine latest;  // the newest news, for the transport strip
};

namespace {

// A beat that FindScene places in no scene (negative scene) counts as the last scene, so a
// playhead at the very end still names one.
int SceneOfBeat(const Timeline& timeline, double beat) {
  const SceneAt at = FindScene(timeline, float(beat));
  return at.scene >= 0 ? at.scene : timeline.sceneCount - 1;
}

// The local time as HH:MM:SS, or an empty string if localtime fails. Eight characters and the
// terminator fit in 16.
std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  char text[16] = "";
  if (const std::tm* local = std::localtime(&now)) std::strftime(text, sizeof text, "%H:%M:%S", local);
  return text;
}

// The oldest line goes first, so the 200 kept are always the newest.
void AddLog(Studio& studio, const std::string& text, Tone tone) {
  if (studio.log.size() >= MostLogLines) studio.log.erase(studio.log.begin());
  studio.log.push_back({text, tone});
}

// News for the strip and the log at once.
void Tell(Studio& studio, const std::string& text, Tone tone) {
  // The strip and the log get the same stamped text.
  studio.latest = {TimeOfDay() + "  " + text, tone};
  AddLog(studio, studio.latest.text, tone);
}

// The selected grid step in beats, e.g. index 2 gives 0.25.
float GridBeats(const Studio& studio) { return Grids[studio.grid].beats; }

// The pass times of the last frame timed, followed smoothly while the scene
// stays, taken as they are when it changes.
void FollowPassTimes(Studio& studio, const PassProfiler* profiler) {
  // With no profiler, or nothing timed yet (negative group), the shown times stay as they were.
  if (!profiler || profiler->lastGroup < 0) return;
  const bool fresh = profiler->lastGroup != studio.timedGroup;
  // A new group replaces the times outright. Otherwise each frame moves a fifth of the way: shown
  // 10 ms and measured 5 ms give 9 ms.
  const double follow = fresh ? 1.0 : TimeSmoothing;
  for (int pass = 0; pass < MaxPasses; ++pass) {
    studio.passMs[pass] += follow * (profiler->lastPassMs[pass] - studio.passMs[pass]);
  }
  studio.frameMs += follow * (profiler->lastFrameMs - studio.frameMs);
  studio.timedGroup = profiler->lastGroup;
}

// ---- The transport strip ----

// The bar of the whole timeline: the scenes as blocks labelled with number
// and world, the loop, the playhead. Dragging over it seeks; Shift-dragging
// draws a loop, snapped to bars (Ctrl: to the grid).
void ScrubBar(Studio& studio, Playback& playback, double beat, float height) {
  // The bar maps the timeline's whole length onto its width. One invisible button supplies the
  // hover, activation and hold states that seeking and loop drawing read.
  Transport& transport = playback.transport;
  const Timeline& timeline = *transport.timeline;
  const Production& production = *playback.engine->render.production;
  const double end = TimelineEnd(timeline);
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  // At least 1 wide, so the pointer's beat never divides by zero.
  const float width = std::max(1.0f, ImGui::GetContentRegionAvail().x);
  ImGui::InvisibleButton("scrub", ImVec2(width, height));
  // Linear from beat to x: with end 64 and width 640, beat 16 lands 160 px from the left.
  const auto xOf = [&](double b) { return origin.x + float(b / end) * width; };
  const ImVec2 far(origin.x + width, origin.y + height);

  ImDrawList* draw = ImGui::GetWindowDrawList();
  for (int scene = 0; scene < timeline.sceneCount; ++scene) {
    const float x0 = xOf(SceneStart(timeline, scene)), x1 = xOf(SceneEnd(timeline, scene));
    const std::string list = SceneListName(production, timeline, scene);
    draw->AddRectFilled(ImVec2(x0, origin.y), ImVec2(x1, far.y),
                        ListColour(production, timeline.scenePassLists[scene], scene % 2 == 1));
    // A dark line marks each scene's start, so same-coloured neighbours still part.
    draw->AddLine(ImVec2(x0, origin.y), ImVec2(x0, far.y), IM_COL32(20, 20, 20, 255));
    char label[48];
    std::snprintf(label, sizeof label, "%d %s", scene, list.c_str());
    // "number list" falls back to the number alone when it plus a 4 px margin does not fit the
    // block.
    if (ImGui::CalcTextSize(label).x + 4 > x1 - x0) std::snprintf(label, sizeof label, "%d", scene);
    // The label is skipped altogether when even the number does not fit.
    if (ImGui::CalcTextSize(label).x + 4 <= x1 - x0) {
      draw->AddText(ImVec2(x0 + 2, origin.y + 1), IM_COL32(235, 235, 235, 255), label);
    }
  }
  const ImGuiIO& io = ImGui::GetIO();
  // The pointer's beat is clamped between 0 and the transport's LastBeat, so a drag past either
  // end seeks to that end.
  const double mouseBeat = std::clamp(double(io.MousePos.x - origin.x) / width * end, 0.0, LastBeat(transport));
  const double snap = io.KeyCtrl ? double(GridBeats(studio)) : BarBeats;
  // Rounds to the nearest step, then clamps to the timeline: with 4-beat steps, 9.7 gives 8 and
  // 10.5 gives 12.
  const auto snapped = [&](double b) { return std::clamp(std::round(b / snap) * snap, 0.0, end); };
  // Shift counts only on the frame the press begins. Letting go of Shift mid-drag keeps drawing
  // the loop.
  if (ImGui::IsItemActivated() && io.KeyShift) studio.loopDragging = true, studio.loopFrom = snapped(mouseBeat);
  if (studio.loopDragging) {
    // The ends are ordered, so a drag to the left draws the same loop as one to the right.
    const double a = std::min(studio.loopFrom, snapped(mouseBeat)), b = std::max(studio.loopFrom, snapped(mouseBeat));
    draw->AddRectFilled(ImVec2(xOf(a), origin.y), ImVec2(xOf(b), far.y), IM_COL32(240, 200, 60, 90));
    // On release the loop is set only when it spans something. A click, or a drag within one step,
    // leaves the loop unchanged.
    if (!ImGui::IsItemActive()) {
      studio.loopDragging = false;
      if (b > a) SetLoop(transport, a, b, PlaybackMs(playback));
    }
  } else if (transport.looping) {
    // Outside a drag, an active loop shows as a band over the bar's lower 30%.
    draw->AddRectFilled(ImVec2(xOf(transport.loopStart), far.y - height * 0.3f), ImVec2(xOf(transport.loopEnd), far.y),
                        IM_COL32(240, 200, 60, 200));
  }
  const float playhead = xOf(beat);
  draw->AddLine(ImVec2(playhead, origin.y), ImVec2(playhead, far.y), IM_COL32(255, 60, 60, 255), 2.0f);

  // Seeking happens only while the bar is held outside a loop drag, and only when the pointer's
  // beat differs from the playhead. Holding still does not seek again each frame.
  if (ImGui::IsItemActive() && !studio.loopDragging && std::abs(mouseBeat - beat) > 1e-6) {
    SeekTo(transport, mouseBeat, PlaybackMs(playback));
  } else if (ImGui::IsItemHovered() && !studio.loopDragging) {
    const int scene = SceneOfBeat(timeline, mouseBeat);
    ImGui::SetTooltip("beat %.2f: scene %d, list %s\nShift-drag: loop bars (Ctrl: grid steps)", mouseBeat, scene,
                      SceneListName(production, timeline, scene).c_str());
  }
}

// Must match what TransportStrip draws: padding, the buttons' row, the 1.6-frame scrub bar,
// spacing and one news line. SidePanel subtracts it so the panel ends above the strip.
float StripHeight() {
  const ImGuiStyle& style = ImGui::GetStyle();
  return 2 * style.WindowPadding.y + ImGui::GetFrameHeightWithSpacing() + 1.6f * ImGui::GetFrameHeight() +
         style.ItemSpacing.y + ImGui::GetTextLineHeight();
}

const char* const PreviewNames[] = {"governed", "full", "half", "quarter"};

// With `layout` ImGuiCond_Always (after a resize), the strip is pinned to the bottom edge; with
// ImGuiCond_Once, the user may move it afterwards.
void TransportStrip(Studio& studio, Playback& playback, double beat, double framesPerSecond, float width,
                    float height, ImGuiCond layout) {
  Transport& transport = playback.transport;
  const Timeline& timeline = *transport.timeline;
  const float stripHeight = StripHeight();
  ImGui::SetNextWindowPos(ImVec2(0, height - stripHeight), layout);
  ImGui::SetNextWindowSize(ImVec2(width, stripHeight), layout);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar |
                                 ImGuiWindowFlags_NoSavedSettings;
  ImGui::Begin("transport", nullptr, flags);
  if (ImGui::Button(transport.playing ? "Pause" : "Play ")) TogglePause(transport, PlaybackMs(playback));
  ImGui::SameLine();
  // A copy, since ToggleLoop makes the change; the checkbox only reports the click.
  bool looping = transport.looping;
  if (ImGui::Checkbox("loop", &looping)) ToggleLoop(transport, PlaybackMs(playback));
  ImGui::SameLine();
  ImGui::TextUnformatted("grid");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ImGui::CalcTextSize("1/16").x + ImGui::GetFrameHeight() + 8);
  if (ImGui::BeginCombo("##grid", Grids[studio.grid].name)) {
    for (int g = 0; g < int(std::size(Grids)); ++g) {
      if (ImGui::Selectable(Grids[g].name, g == studio.grid)) studio.grid = g;
    }
    ImGui::EndCombo();
  }
  // Written every frame, so the transport always steps by the combo's grid.
  transport.grid = GridBeats(studio);
  ImGui::SameLine();
  // The combo's index is cast straight to PreviewSize, so PreviewNames' order is its value.
  int preview = int(playback.previewSize);
  ImGui::TextUnformatted("size");
  ImGui::SameLine();
  ImGui::SetNextItemWidth(ImGui::CalcTextSize("governed").x + ImGui::GetFrameHeight() + 8);
  if (ImGui::Combo("##size", &preview, PreviewNames, int(std::size(PreviewNames)))) {
    playback.previewSize = PreviewSize(preview);
  }
  ImGui::SameLine();
  ImGui::TextDisabled("|");
  ImGui::SameLine();
  // The status gives the scene-local beat over the scene's length, then the global beat over the
  // timeline's end.
  const int scene = SceneOfBeat(timeline, beat);
  const RenderState& render = playback.engine->render;
  char status[160];
  std::snprintf(status, sizeof status, "scene %d %s  %.2f/%g  beat %.2f/%g  %.1f fps %dx%d", scene,
                SceneListName(*render.production, timeline, scene).c_str(), beat - SceneStart(timeline, scene),
                double(SceneEnd(timeline, scene) - SceneStart(timeline, scene)), beat, double(TimelineEnd(timeline)),
                framesPerSecond, render.ScreenWidth, render.ScreenHeight);
  // Short of room, the scene's part goes first: the frame rate stays.
  if (ImGui::CalcTextSize(status).x > ImGui::GetContentRegionAvail().x) {
    std::snprintf(status, sizeof status, "beat %.2f  %.1f fps %dx%d", beat, framesPerSecond, render.ScreenWidth,
                  render.ScreenHeight);
  }
  ImGui::TextUnformatted(status);
  // The bar is 1.6 frame heights, as StripHeight counts it.
  ScrubBar(studio, playback, beat, 1.6f * ImGui::GetFrameHeight());
  // The reloads' news: a timeline that does not read, and a compile error,
  // stay until a save that does.
  if (!studio.timelineProblem.empty()) {
    ImGui::TextColored(ToneColour(Tone::Error), "%s", studio.timelineProblem.c_str());
  } else if (!studio.errors.empty()) {
    // Every error set has a line, since NoteShaderReload falls back to `keepsRunning` when a
    // failure has no log.
    ImGui::TextColored(ToneColour(Tone::Error), "%s", studio.errors.front().lines.front().c_str());
  } else if (!studio.latest.text.empty()) {
    ImGui::TextColored(ToneColour(studio.latest.tone), "%s", studio.latest.text.c_str());
  } else {
    ImGui::TextDisabled("Drag the bar to seek, Shift-drag to loop; F1 hides the overlay.");
  }
  ImGui::End();
}

// ---- Tracks and the tracker ----

// The edit follows the timeline that plays: a timeline replaced from
// outside (the file reloaded) is edited from then on.
void FollowPlayedTimeline(Studio& studio, const RenderState& render) {
  // The played timeline is known when it is the edit's own view (after a hand-over) or the one the
  // edit started from. Any other pointer means playback took a timeline from elsewhere.
  const bool known = render.timeline == &studio.edit.view || render.timeline == studio.editedFrom;
  // A known timeline, with no reload noted, keeps the edit as it is.
  if (studio.editStarted && known && !studio.timelineReplaced) return;
  // Cleared first, so the restart happens once per reload.
  studio.timelineReplaced = false;
  StartEdit(studio.edit, *render.timeline, *render.production);
  // The baseline TakeStudioTimeline compares against to tell whether the first scene changed.
  if (!studio.edit.scenes.empty()) studio.firstScene = studio.edit.scenes.front();
  studio.editStarted = true;
  studio.editedFrom = render.timeline;
  // The new edit may lack keys that were selected.
  KeepValidSelection(studio.editor, studio.edit);
}

// What an editor did this frame, taken up: the timeline handed to playback,
// the seek made, an edit that could not be packed told.
void TakeEditorFrame(Studio& studio, Playback& playback, const EditorFrame& frame) {
  // The flag stays set until TakeStudioTimeline reads it, so changes made in several frames before
  // then become one hand-over.
  if (frame.changed) studio.handOver = true;
  if (!frame.error.empty()) Tell(studio, "the edit is not made: " + frame.error, Tone::Error);
  // `seekTo` is a global beat; -1 means no seek.
  if (frame.seekTo >= 0) SeekTo(playback.transport, frame.seekTo, PlaybackMs(playback));
}

void TracksTab(Studio& studio, Playback& playback, double beat) {
  const RenderState& render = playback.engine->render;
  const Timeline& timeline = studio.edit.view;
  // The scene is found in the edit's view, and the editors get the playhead as a beat within it
  // (beat minus the scene's start).
  const int scene = SceneOfBeat(timeline, beat);
  const double start = SceneStart(timeline, scene);
  ImGui::Text("scene %d: %d tracks over %g beats", scene, SceneTrackCount(timeline, scene),
              double(SceneEnd(timeline, scene)) - start);
  EditorFrame frame;
  // The render state's track values of the frame, so the curves can show what plays now.
  CurvesTab(studio.editor, studio.edit, scene, start, beat - start, GridBeats(studio), render.tracks.TrackValues,
            frame);
  TakeEditorFrame(studio, playback, frame);
}

void TrackerTab(Studio& studio, Playback& playback, double beat) {
  const Timeline& timeline = studio.edit.view;
  const int scene = SceneOfBeat(timeline, beat);
  const double start = SceneStart(timeline, scene);
  EditorFrame frame;
  TrackerView(studio.editor, studio.edit, scene, start, beat - start, GridBeats(studio), playback.transport.playing,
              frame);
  // Set after SidePanel cleared it, so only a drawn tracker holds the keyboard.
  studio.takesNavigation = frame.takesKeys;
  TakeEditorFrame(studio, playback, frame);
}

// Ctrl+S: the timeline file written whole (a new file, beside it, renamed
// over it), as --timeline-out writes it.
void SaveTimeline(Studio& studio, const std::string& path) {
  // The text comes from the edited view, not the timeline playback holds.
  const std::string text = TimelineText(studio.edit.view, *studio.edit.production);
  std::string error;
  const bool written = WriteFileWhole(
      path,
      [&text](std::FILE* file, std::string& cause) {
        // A short write fails and gives the system's error as the cause.
        if (std::fwrite(text.data(), 1, text.size(), file) == text.size()) return true;
        cause = SystemError();
        return false;
      },
      error);
  if (!written) {
    Tell(studio, "the timeline is not saved: " + error, Tone::Error);
    return;
  }
  // These run only after a written file. Later Ctrl+S presses write here without asking, and
  // `savedTo` waits for TakeStudioSave.
  MarkSaved(studio.edit);
  studio.timelineFile = path;
  studio.savedTo = path;
  Tell(studio, "saved " + path, Tone::Good);
}

// Asked for when the built-in timeline is saved: a new file's name.
void SaveAsPopup(Studio& studio) {
  // The popup is opened inside the studio window, where BeginPopupModal below finds it; the flag
  // opens it once.
  if (studio.askingPath) {
    ImGui::OpenPopup("Save the timeline as");
    studio.askingPath = false;
  }
  // While the popup is closed, nothing else here runs.
  if (!ImGui::BeginPopupModal("Save the timeline as", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) return;
  ImGui::TextUnformatted("The built-in timeline plays; its edits go to a new file:");
  // The field takes the keyboard on the popup's first frame, so a name can be typed at once.
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  const bool entered = ImGui::InputText("file", studio.pathField, sizeof studio.pathField,
                                        ImGuiInputTextFlags_EnterReturnsTrue);
  if (!studio.askProblem.empty()) ImGui::TextColored(ToneColour(Tone::Error), "%s", studio.askProblem.c_str());
  if (ImGui::Button("Save") || entered) {
    const std::string path = studio.pathField;
    const bool exists = KindOf(path) != PathKind::Missing;
    // A path problem comes first. An existing file takes two Saves of the same path: the first
    // records it in `replaceAsked` and warns, the second writes. A different path asks again.
    if (const std::string problem = OutputPathProblem(path); !problem.empty()) {
      studio.askProblem = problem;
    } else if (exists && studio.replaceAsked != path) {
      studio.askProblem = "that file exists: Save again to replace it";
      studio.replaceAsked = path;
    } else {
      // The popup closes even if the write fails; SaveTimeline tells the failure in the log and
      // strip.
      SaveTimeline(studio, path);
      studio.askProblem.clear();
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::SameLine();
  // Escape cancels as the button does.
  if (ImGui::Button("Cancel") || OverlayKeyPressed(Key::Escape)) {
    studio.askProblem.clear();
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

void Save(Studio& studio) {
  // With no file yet (the built-in timeline), the popup asks for one, and any earlier replace
  // consent is dropped.
  if (studio.timelineFile.empty()) {
    studio.askingPath = true;
    studio.replaceAsked.clear();
  } else {
    SaveTimeline(studio, studio.timelineFile);
  }
}

// Undo, redo and save, wherever the pointer is; not while a field is typed
// into, which has its own undo.
void EditKeys(Studio& studio) {
  const ImGuiIO& io = ImGui::GetIO();
  // Nothing happens without Ctrl, S included, or while a text field is focused.
  if (io.WantTextInput || !io.KeyCtrl) return;
  // Redo is Ctrl+Y or Ctrl+Shift+Z.
  const bool redo = OverlayKeyPressed(Key::Y) || (io.KeyShift && OverlayKeyPressed(Key::Z));
  // On a redo chord Undo is never tried, and Undo runs only when Z was pressed, since && stops
  // first.
  const bool stepped = redo ? Redo(studio.edit) : OverlayKeyPressed(Key::Z) && Undo(studio.edit);
  if (stepped) {
    // An undo or redo changes the scenes, so playback must take the view, and the selection may
    // name keys gone.
    studio.handOver = true;
    Tell(studio, redo ? "redone" : "undone", Tone::Plain);
    KeepValidSelection(studio.editor, studio.edit);
  }
  if (OverlayKeyPressed(Key::S)) Save(studio);
}

// ---- Passes ----

std::string InputNames(const Production& production, const PassRow& row) {
  // Names joined by ", ", with the unit at `zeroInput` marked after its name.
  std::string names;
  for (size_t unit = 0; unit < row.inputs.size(); ++unit) {
    names += (names.empty() ? "" : ", ") + TextureName(production, row.inputs[unit]);
    if (int(unit) == row.zeroInput) names += " (read as zero: nothing reflects)";
  }
  return names;
}

// The passes of the scene: what each costs, in columns that fit the panel
// (the table's menu, a right click on its header, shows the others); the
// pass clicked shows its program, target and inputs below, and its target.
void PassesTab(Studio& studio, const RenderState& render, double beat) {
  // The table and times are for the timeline that plays, which may be the edit's view.
  const Timeline& timeline = *render.timeline;
  const int scene = SceneOfBeat(timeline, beat);
  const Production& production = *render.production;
  const std::vector<PassRow> table =
      ScenePassTable(production, timeline, scene, render.ScreenWidth, render.ScreenHeight, render.plan);
  // The smoothed times are shown only when they were measured for this scene's group; otherwise
  // the bars stay empty.
  const bool timed = studio.timedGroup == 1 + scene;
  if (timed) {
    ImGui::TextWrapped("GPU %.2f ms a frame, post-processing %.0f%% of it", studio.frameMs,
                       PostShare(table, studio.passMs));
  } else {
    ImGui::TextDisabled("timing the passes...");
  }
  // A pointer into `table`, which lives until the function returns.
  const PassRow* selected = nullptr;
  for (const PassRow& row : table) {
    if (row.pass == studio.selectedPass) selected = &row;
  }
  // The detail takes 45% of the height left; the table's negative height leaves exactly that below
  // it.
  const float detailHeight = selected ? 0.45f * ImGui::GetContentRegionAvail().y : 0;
  const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_BordersInnerV |
                                ImGuiTableFlags_Hideable | ImGuiTableFlags_Resizable | ImGuiTableFlags_SizingStretchProp;
  // Six columns, matching the six TableSetupColumn calls and the six cells each row fills.
  if (ImGui::BeginTable("passes", 6, flags, ImVec2(0, -detailHeight))) {
    // The header row stays while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    const float barWidth = ImGui::CalcTextSize("00.000 ms").x;
    ImGui::TableSetupColumn("#", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("GPU ms", ImGuiTableColumnFlags_WidthFixed, barWidth);
    ImGui::TableSetupColumn("pass", ImGuiTableColumnFlags_WidthStretch, 2);
    ImGui::TableSetupColumn("program", ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_DefaultHide, 2);
    ImGui::TableSetupColumn("target", ImGuiTableColumnFlags_WidthStretch, 1.5f);
    ImGui::TableSetupColumn("inputs", ImGuiTableColumnFlags_WidthStretch | ImGuiTableColumnFlags_DefaultHide, 3);
    ImGui::TableHeadersRow();
    for (const PassRow& row : table) {
      ImGui::TableNextRow();
      // Passes not drawn are greyed; the pushed colour is popped at the row's end.
      if (!row.drawn) ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
      ImGui::TableNextColumn();
      char number[16];
      std::snprintf(number, sizeof number, "%d", row.pass);
      // The selectable spans the row, so a click anywhere selects the pass, and a click on the
      // selected one deselects it.
      if (ImGui::Selectable(number, row.pass == studio.selectedPass, ImGuiSelectableFlags_SpanAllColumns)) {
        studio.selectedPass = row.pass == studio.selectedPass ? -1 : row.pass;
      }
      ImGui::TableNextColumn();
      // The time cell says why a pass costs nothing, or shows its bar; with no timing for the
      // scene it stays empty.
      if (row.leftOut) {
        ImGui::TextUnformatted("left out");
      } else if (!row.drawn) {
        ImGui::TextUnformatted("skipped");
      } else if (timed) {
        char label[32];
        std::snprintf(label, sizeof label, "%.2f", studio.passMs[row.pass]);
        // The bar's fill is the pass's share of the frame: 2 ms of 8 ms fills a quarter. A zero
        // frame time gives an empty bar.
        const float share = studio.frameMs > 0 ? float(studio.passMs[row.pass] / studio.frameMs) : 0.0f;
        ImGui::ProgressBar(share, ImVec2(-1, 0), label);
      }
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(production.passes[size_t(row.pass)].name.c_str());
      ImGui::TableNextColumn();
      ImGui::Text("%d %s", row.program, row.programName.c_str());
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(production.targets[size_t(row.target)].name.c_str());
      ImGui::TableNextColumn();
      ImGui::TextUnformatted(InputNames(production, row).c_str());
      if (!row.drawn) ImGui::PopStyleColor();
    }
    ImGui::EndTable();
  }
  if (!selected) return;
  ImGui::Separator();
  const PassRow& row = *selected;
  ImGui::TextColored(ToneColour(Tone::Warning), "pass %d %s", row.pass, production.passes[size_t(row.pass)].name.c_str());
  ImGui::TextWrapped("program %d %s", row.program, row.programName.c_str());
  ImGui::TextWrapped("target %d %s", row.target, production.targets[size_t(row.target)].name.c_str());
  ImGui::TextWrapped("inputs: %s", row.inputs.empty() ? "none" : InputNames(production, row).c_str());
  // Its target's first texture, fitted to what room is left.
  const int texture = TextureIndex(production, row.target, 0);
  if (texture < 0) {
    ImGui::TextDisabled("it draws into the screen");
    return;
  }
  ImGui::SameLine();
  // ViewTexture brings the Targets tab forward at the next frame, with this texture chosen.
  if (ImGui::SmallButton("in Targets")) ViewTexture(&studio, texture);
  for (const TextureRow& shown : TextureList(production, render.ScreenWidth, render.ScreenHeight)) {
    // Only the target's own row is drawn, and not when it has no pixels at this screen size.
    if (shown.texture != texture || shown.width == 0) continue;
    const ImVec2 room = ImGui::GetContentRegionAvail();
    // The room is at least 1×1, so FitPicture never gets zero.
    const PictureRect fit = FitPicture(shown.width, shown.height, std::max(1, int(room.x)), std::max(1, int(room.y)));
    const GLuint preview = DrawPreview(studio.preview, render.Textures[shown.texture], fit.width, fit.height,
                                       PreviewChannel::Rgb, 0, false);
    if (preview) {
      // The V coordinates are flipped, since OpenGL textures start at the bottom row.
      ImGui::Image(ImTextureID(intptr_t(preview)), ImVec2(float(fit.width), float(fit.height)), ImVec2(0, 1),
                   ImVec2(1, 0));
    }
  }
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
  // The choice is clamped into the list's range before it indexes the list.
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
  // One text line's height is kept back for the caption or texel line beneath.
  const PictureRect fit = FitPicture(shown.width, shown.height, std::max(1, int(room.x)),
                                     std::max(1, int(room.y - textRoom)));
  const GLuint preview = DrawPreview(studio.preview, render.Textures[shown.texture], fit.width, fit.height,
                                     PreviewChannel(studio.channel), studio.exposure, studio.linear);
  // A zero texture means the preview failed.
  if (!preview) {
    ImGui::TextColored(ToneColour(Tone::Error), "The preview cannot be drawn.");
    return;
  }
  // The corner is taken before Image, so pointer positions can be measured from the picture's top
  // left.
  const ImVec2 corner = ImGui::GetCursorScreenPos();
  ImGui::Image(ImTextureID(intptr_t(preview)), ImVec2(float(fit.width), float(fit.height)), ImVec2(0, 1), ImVec2(1, 0));
  if (!ImGui::IsItemHovered()) {
    ImGui::TextDisabled("%dx%d; hover it for a texel's floats", shown.width, shown.height);
    return;
  }
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // Pointer to texel: on a 320-wide picture of a 1280-wide texture, 80 px in gives texel 320. Y is
  // flipped, so the picture's top is the texture's highest row.
  const int x = std::clamp(int((mouse.x - corner.x) / float(fit.width) * float(shown.width)), 0, shown.width - 1);
  const int y = std::clamp(int((1 - (mouse.y - corner.y) / float(fit.height)) * float(shown.height)), 0,
                           shown.height - 1);
  float texel[4] = {};
  // A failed read shows no texel line.
  if (ReadTexel(studio.preview, render.Textures[shown.texture], x, y, texel)) {
    ImGui::Text("(%d, %d): %.5g %.5g %.5g %.5g", x, y, double(texel[0]), double(texel[1]), double(texel[2]),
                double(texel[3]));
  }
}

// ---- The log: every reload's, save's and edit's news ----

void LogTab(const Studio& studio) {
  // The standing errors come first, in red, above the log.
  for (const ErrorSet& set : studio.errors) {
    for (const std::string& line : set.lines) {
      ImGui::PushStyleColor(ImGuiCol_Text, ToneColour(Tone::Error));
      ImGui::TextWrapped("%s", line.c_str());
      ImGui::PopStyleColor();
    }
  }
  if (!studio.errors.empty()) ImGui::Separator();
  if (studio.log.empty()) {
    ImGui::TextWrapped("Nothing yet. Reloads of the timeline file and the shaders (--shaders DIR), saves and "
                       "undos are told here.");
    return;
  }
  ImGui::BeginChild("log");
  for (const LogLine& line : studio.log) {
    ImGui::PushStyleColor(ImGuiCol_Text, ToneColour(line.tone));
    ImGui::TextWrapped("%s", line.text.c_str());
    ImGui::PopStyleColor();
  }
  // The log follows new lines only while scrolled to its end, so a reader scrolled up is not
  // pulled down.
  if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) ImGui::SetScrollHereY(1.0f);
  ImGui::EndChild();
}

void SidePanel(Studio& studio, Playback& playback, double beat, float width, float height, ImGuiCond layout) {
  const RenderState& render = playback.engine->render;
  // E.g. a 1280-wide window gives a 512-wide panel at the right edge.
  const float panelWidth = std::min(width, std::max(PanelShare * width, PanelLeast));
  ImGui::SetNextWindowPos(ImVec2(width - panelWidth, 0), layout);
  // The panel ends where the strip begins.
  ImGui::SetNextWindowSize(ImVec2(panelWidth, height - StripHeight()), layout);
  ImGui::SetNextWindowSizeConstraints(ImVec2(160, 80), ImVec2(width, height));
  // The title names the file the edits go to, and marks unsaved edits; the
  // part after ### keeps the window's place as the title changes.
  const std::string file = studio.timelineFile.empty() ? "built-in timeline" : NameOf(studio.timelineFile);
  const std::string title = "studio: " + file + (IsDirty(studio.edit) ? " *" : "") + "###studio";
  // Cleared before the tabs, so a hidden tracker never keeps the keyboard.
  studio.takesNavigation = false;
  if (ImGui::Begin(title.c_str(), nullptr, ImGuiWindowFlags_NoSavedSettings) && ImGui::BeginTabBar("tabs")) {
    for (int tab = 0; tab < int(Tab::Count); ++tab) {
      // A requested tab is forced for one frame only; `selectTab` is reset after the loop.
      const ImGuiTabItemFlags select = studio.selectTab == Tab(tab) ? ImGuiTabItemFlags_SetSelected : 0;
      if (!ImGui::BeginTabItem(TabNames[tab], nullptr, select)) continue;
      switch (Tab(tab)) {
        case Tab::Tracks: TracksTab(studio, playback, beat); break;
        case Tab::Tracker: TrackerTab(studio, playback, beat); break;
        case Tab::Passes: PassesTab(studio, render, beat); break;
        case Tab::Targets: TargetsTab(studio, render); break;
        default: LogTab(studio); break;
      }
      ImGui::EndTabItem();
    }
    studio.selectTab = Tab::Count;
    ImGui::EndTabBar();
  }
  // Called inside the studio window, before End, where the popup was opened.
  SaveAsPopup(studio);
  ImGui::End();
}

// Each program is struck from every set, and sets with no program left are dropped with their
// lines.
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

// On failure it prints the cause and returns null, and every other entry point then does nothing.
// The style changes are global: square windows and an 88% opaque background.
Studio* OpenStudio(Engine& engine) {
  std::string error;
  Overlay* overlay = OpenOverlay(engine.window, error);
  if (!overlay) {
    std::fprintf(stderr, "beatmarch: development mode goes on without its overlay: %s\n", error.c_str());
    return nullptr;
  }
  auto* studio = new Studio;
  studio->overlay = overlay;
  // The overlay starts in step with `shown`, which begins true.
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

// The texture is clamped to the engine's texture range, and the Targets tab comes forward at the
// next frame.
void ViewTexture(Studio* studio, int texture) {
  if (!studio) return;
  studio->texture = std::clamp(texture, 0, MaxTextures - 1);
  studio->selectTab = Tab::Targets;
}

// While shown, the studio installs its own profiler only if none is set, so under --profile it
// reads that run's profiler instead. When hidden, it finishes and unhooks only its own, and
// forgets the group so the next times are taken fresh.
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
  // Nothing happens while hidden or for a zero-sized window.
  if (!studio || !studio->shown || width <= 0 || height <= 0) return;
  // Both run before any drawing, so the tabs see this frame's times and an edit that follows the
  // played timeline.
  FollowPassTimes(*studio, engine.render.profiler);
  FollowPlayedTimeline(*studio, engine.render);
  // The font grows with the height: 1080 lines give 1.5, while 720 or fewer keep 1.
  ImGui::GetIO().FontGlobalScale = std::max(1.0f, float(height) / LayoutHeight);
  BeginOverlayFrame(studio->overlay, width, height);
  // A new size forces the windows' places again; otherwise they are placed once and the user may
  // move them.
  const ImGuiCond layout =
      float(width) != studio->laidOutWidth || float(height) != studio->laidOutHeight ? ImGuiCond_Always : ImGuiCond_Once;
  studio->laidOutWidth = float(width);
  studio->laidOutHeight = float(height);
  // Keys are taken before the windows, so an undo is drawn in the same frame.
  EditKeys(*studio);
  // Cleared before the editors draw, so the list holds only this frame's keys.
  studio->editor.drawnKeys.clear();
  TransportStrip(*studio, playback, beat, framesPerSecond, float(width), float(height), layout);
  SidePanel(*studio, playback, beat, float(width), float(height), layout);
  // The overlay draws into `framebuffer`, and the draw binding found before is put back
  // afterwards.
  GLint drawFramebuffer = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
  EndOverlayFrame(studio->overlay);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
}

// Gives the edited view once per hand-over, then null until the next change. The first scene
// counts as changed when there are no scenes or SameScene says it differs from the last one taken,
// and the baseline moves on.
const Timeline* TakeStudioTimeline(Studio* studio, bool& firstSceneChanged) {
  if (!studio || !studio->handOver) return nullptr;
  studio->handOver = false;
  const std::vector<SceneSource>& scenes = studio->edit.scenes;
  firstSceneChanged = scenes.empty() || !SameScene(scenes.front(), studio->firstScene);
  if (!scenes.empty()) studio->firstScene = scenes.front();
  return &studio->edit.view;
}

// The swap empties `savedTo`, so each save is reported once.
std::string TakeStudioSave(Studio* studio) {
  if (!studio) return "";
  std::string path;
  path.swap(studio->savedTo);
  return path;
}

bool StudioHoldsEdits(const Studio* studio) { return studio && studio->editStarted && IsDirty(studio->edit); }

// Hidden, the studio never claims the arrows, whatever the tracker last said.
bool StudioTakesNavigation(const Studio* studio) { return studio && studio->shown && studio->takesNavigation; }

void SetStudioTimelineFile(Studio* studio, const std::string& path) {
  if (studio) studio->timelineFile = path;
}

void NoteTimelineReplaced(Studio* studio) {
  if (studio) studio->timelineReplaced = true;
}

void NoteTimelineKept(Studio* studio) {
  if (!studio) return;
  Tell(*studio,
       "the timeline file changed on disk; the window keeps its unsaved edits (Ctrl+S writes them over it)",
       Tone::Warning);
}

void QueueStudioInput(Studio* studio, const OverlayInput& input) {
  if (studio) QueueOverlayInput(studio->overlay, input);
}

// A linear search of the keys drawn in the last frame. A key not drawn then (off-screen, another
// tab) is not found.
bool StudioKeyOnScreen(const Studio* studio, int scene, int track, int component, int key, float& x, float& y) {
  if (!studio) return false;
  const KeyRef wanted{scene, track, component, key};
  for (const auto& [ref, at] : studio->editor.drawnKeys) {
    if (!(ref == wanted)) continue;
    x = at.x;
    y = at.y;
    return true;
  }
  return false;
}

bool SelectStudioTab(Studio* studio, const std::string& name) {
  if (!studio) return false;
  for (int tab = 0; tab < int(Tab::Count); ++tab) {
    if (name != TabNames[tab]) continue;
    studio->selectTab = Tab(tab);
    return true;
  }
  return false;
}

// Every line of a reload gets the same time stamp. Notes go to the log as warnings, and a rebuild
// becomes the strip's news.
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
  // A program that fails again loses its older set first, so it stands in only this reload's set.
  ForgetErrorsOf(*studio, news.failedPrograms);
  if (!news.failedPrograms.empty()) {
    // A failure without a log still says which programs keep their build.
    studio->errors.push_back({news.failedPrograms, news.errors.empty() ? std::vector<std::string>{news.keepsRunning}
                                                                        : news.errors});
    // The log keeps the error lines and the keeps-running note, even after a later rebuild removes
    // the set.
    for (const std::string& line : news.errors) AddLog(*studio, when + line, Tone::Error);
    AddLog(*studio, when + news.keepsRunning, Tone::Warning);
  }
}

void NoteShaderLine(Studio* studio, const std::string& line) {
  if (studio) Tell(*studio, line, Tone::Warning);
}

void NoteTimeline(Studio* studio, const std::string& problem) {
  // The same problem reported again, or no problem while none stands, changes nothing, so a file
  // that keeps failing alike is logged once.
  if (!studio || problem == studio->timelineProblem) return;
  const std::string when = TimeOfDay() + "  ";
  if (problem.empty()) {
    studio->latest = {when + "the timeline file reads again and plays", Tone::Good};
    AddLog(*studio, studio->latest.text, Tone::Good);
  } else {
    AddLog(*studio, when + problem, Tone::Error);
  }
  // Standing until an empty problem arrives; TransportStrip shows it ahead of all other news.
  studio->timelineProblem = problem;
}

void CloseStudio(Studio* studio, Engine& engine) {
  if (!studio) return;
  // The run's profile report, if any, is not the studio's.
  if (studio->profiling) engine.render.profiler = nullptr;
  // The preview's GL objects are freed before the overlay closes, then the Studio is deleted.
  FreePreview(studio->preview);
  CloseOverlay(studio->overlay);
  delete studio;
}
