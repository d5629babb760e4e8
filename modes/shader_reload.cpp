#include "modes/shader_reload.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

#include "data/printable.h"
#include "graph/render_state.h"
#include "engine/pass_planning.h"
#include "engine/program_assembly.h"
#include "graph/pass_executor.h"
#include "graph/pass_plan.h"
#include "platform/file_system.h"
#include "platform/gl.h"
#include "platform/regular_file.h"
#include "platform/save_settle.h"

namespace {

// Fragments are known by their string index.
std::string FragmentPath(const ShaderFolder& folder, int file) {
  return folder.dir + "/" + folder.production->fragmentFiles[size_t(file)];
}

bool IsFragment(const ShaderFolder& folder, int string) { return !folder.production->fragmentFiles[size_t(string)].empty(); }

// Why a fragment file was not read, to follow its path in a sentence; empty
// when it was.
std::string ReadProblem(const FileReadResult& read) {
  switch (read.status) {
    case FileRead::Done: return "";
    case FileRead::Missing: return "is gone or cannot be read";
    case FileRead::NotRegular: return "is " + read.detail + ", not a regular file";
    case FileRead::TooLarge:
      return "is larger than " + std::to_string(FragmentByteLimit >> 20) + " MiB, too large for a fragment file";
    case FileRead::Failed: return "cannot be read: " + read.detail;
  }
  return "cannot be read";
}

// Polls fragment file `file`: true when its save had settled, it was read
// and its text differs from the one the programs were last built from, which
// it then replaces. A file that cannot be taken keeps its last text and is
// reported once for each new reason.
bool TakeChangedFragment(ShaderFolder& folder, int file, double nowMs, std::string& earlierText,
                         std::vector<std::string>& refusals) {
  const std::string path = FragmentPath(folder, file);
  const FileStamp stamp = StampOf(path);
  FileStamp& seen = folder.stamps[size_t(file)];
  SaveSettle& settle = folder.settles[size_t(file)];
  if (PollSave(settle, seen, stamp, nowMs) != SaveState::Settled) return false;
  std::string text;
  const std::string problem = ReadProblem(ReadRegularFile(path, FragmentByteLimit, text));
  // Saved again while it was read: neither what was read nor its fault counts.
  if (!ReadStands(settle, stamp, StampOf(path), nowMs)) return false;
  if (!problem.empty()) {
    if (problem != folder.refused[size_t(file)]) {
      refusals.push_back(Printable(path) + " " + problem + "; its programs keep running as they are");
      std::fprintf(stderr, "beatmarch: %s\n", refusals.back().c_str());
    }
    folder.refused[size_t(file)] = problem;
    // Anything but a regular file has the empty stamp and is not looked at
    // again until that changes; a regular one is tried again once settled.
    seen = FileStamp();
    return false;
  }
  folder.refused[size_t(file)].clear();
  seen = stamp;
  std::string& current = folder.strings[size_t(file)];
  if (text == current) return false;
  earlierText = std::move(current);
  current = std::move(text);
  return true;
}

bool UsesChangedFragment(const Production& production, int program, const std::vector<bool>& changed) {
  for (const int32_t fragment : production.programs[size_t(program)].fragments)
    if (changed[size_t(fragment)]) return true;
  return false;
}

void AddDistinct(std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& known : lines)
    if (known == line) return;
  lines.push_back(line);
}

// Every line of a failed build's log, traced; a fragment used by several
// programs breaks them all with the same lines, which are kept once.
void AddTracedLog(std::vector<std::string>& report, const ShaderFolder& folder, int program,
                  const std::vector<RecipePiece>& pieces, const std::string& log) {
  std::istringstream entries(log);
  std::string entry;
  while (std::getline(entries, entry)) {
    // The driver's words may quote the file: made printable and cut short.
    if (entry.empty()) continue;
    AddDistinct(report, ShownInput(TraceLogLine(*folder.production, program, pieces, entry, folder.dir + "/"),
                                    4 * ShownInputLength));
  }
}

}  // namespace

std::string ProgramList(const Production& production, const bool* chosen) {
  std::string list;
  int count = 0;
  for (int k = 0; k < ProgramCountOf(production); ++k) {
    if (!chosen[k]) continue;
    list += (count++ ? ", " : " ") + std::to_string(k) + " (" + production.programs[size_t(k)].name + ")";
  }
  return (count == 1 ? "program" : "programs") + list;
}

namespace {

std::vector<const char*> StringPointers(const ShaderFolder& folder) {
  std::vector<const char*> pointers;
  for (const std::string& text : folder.strings) pointers.push_back(text.c_str());
  return pointers;
}

bool PlanChanged(const Production& production, const bool* replaced) {
  for (int k = 0; k < ProgramCountOf(production); ++k)
    if (replaced[k] && PlanDependsOn(production, k)) return true;
  return false;
}

// The slot's build is the caller's to free.
void ReplaceProgram(RenderState& state, int program, GLuint build, std::vector<std::string> sources) {
  state.Programs[program] = build;
  state.ProgramSources[program] = std::move(sources);
  // GL may give a later build the name of a deleted program; the
  // executor, which tells programs apart by name, must not take it for the
  // one it knew.
  state.Interfaces[program] = ProgramInterface();
}

}  // namespace

std::string OpenShaderFolder(const std::string& dir, const Production& production, ShaderFolder& folder) {
  std::string trimmed = dir;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (KindOf(trimmed) != PathKind::Folder) return "no shader folder at " + dir;
  folder.dir = trimmed;
  folder.production = &production;
  folder.strings = production.strings;
  folder.stamps.assign(production.strings.size(), FileStamp());
  folder.settles.assign(production.strings.size(), SaveSettle());
  folder.refused.assign(production.strings.size(), "");
  for (int file = 0; file < StringCountOf(production); ++file) {
    if (!IsFragment(folder, file)) continue;
    std::string text;
    const FileReadResult read = ReadRegularFile(FragmentPath(folder, file), FragmentByteLimit, text);
    if (read.status == FileRead::Missing) {
      return "the shader folder " + dir + " has no " + production.fragmentFiles[size_t(file)];
    }
    if (read.status != FileRead::Done) return FragmentPath(folder, file) + " " + ReadProblem(read);
    // Present but not polled yet: the first poll reads it again and compares
    // it with the text the programs were loaded from.
    folder.stamps[size_t(file)].exists = true;
  }
  return "";
}

ReloadResult ReloadChangedShaders(ShaderFolder& folder, RenderState& state, double nowMs) {
  ReloadResult result;
  const Production& production = *folder.production;
  const size_t stringCount = production.strings.size();
  result.changedFiles.assign(stringCount, false);
  result.earlierTexts.assign(stringCount, "");
  bool anyChanged = false;
  for (int file = 0; file < int(stringCount); ++file) {
    if (!IsFragment(folder, file)) continue;
    if (!TakeChangedFragment(folder, file, nowMs, result.earlierTexts[size_t(file)], result.refusals)) continue;
    result.changedFiles[size_t(file)] = true;
    anyChanged = true;
  }
  if (!anyChanged) return result;

  const std::vector<const char*> strings = StringPointers(folder);
  // Every build starts before the first is waited for, so that a driver that
  // compiles in the background works on them together.
  const int programCount = ProgramCountOf(production);
  bool rebuilding[MaxPrograms] = {};
  GLuint builds[MaxPrograms] = {};
  for (int k = 0; k < programCount; ++k) {
    rebuilding[k] = UsesChangedFragment(production, k, result.changedFiles);
    if (rebuilding[k]) builds[k] = StartRecipe(production, k, strings.data());
  }

  std::vector<std::string> report;
  int failures = 0;
  for (int k = 0; k < programCount; ++k) {
    if (!rebuilding[k]) continue;
    if (ProgramLinked(builds[k])) {
      result.previous[k] = state.Programs[k];
      result.previousSources[k] = std::move(state.ProgramSources[k]);
      ReplaceProgram(state, k, builds[k], RecipeSources(production, k, strings.data()));
      result.replaced[k] = true;
      result.replacedCount += 1;
      result.rerunPrecalc = result.rerunPrecalc || DrawsRenderOnce(production, k);
      continue;
    }
    AddTracedLog(report, folder, k, RecipePieces(production, k, strings.data()), ProgramLog(builds[k]));
    glDeleteProgram(builds[k]);
    result.failed[k] = true;
    failures += 1;
  }
  // A world whose materials changed may reflect now, or no longer.
  if (PlanChanged(production, result.replaced)) PlanPassLists(state, strings.data());
  for (const std::string& line : report) std::fprintf(stderr, "beatmarch: %s\n", line.c_str());
  if (failures > 0) {
    std::fprintf(stderr, "beatmarch: the previous build keeps running in %s until a save that compiles\n",
                 ProgramList(production, result.failed).c_str());
  }
  result.errors = std::move(report);
  return result;
}

void KeepRebuild(ReloadResult& result) {
  for (int k = 0; k < MaxPrograms; ++k) {
    if (!result.replaced[k]) continue;
    glDeleteProgram(result.previous[k]);
    result.previous[k] = 0;
    result.previousSources[k].clear();
    result.replaced[k] = false;
  }
  result.replacedCount = 0;
  std::fill(std::begin(result.changedFiles), std::end(result.changedFiles), false);
}

void UndoRebuild(ShaderFolder& folder, RenderState& state, ReloadResult& result) {
  const Production& production = *folder.production;
  const bool replanned = PlanChanged(production, result.replaced);
  for (int k = 0; k < ProgramCountOf(production); ++k) {
    if (!result.replaced[k]) continue;
    glDeleteProgram(state.Programs[k]);
    ReplaceProgram(state, k, result.previous[k], std::move(result.previousSources[k]));
    result.previous[k] = 0;
    result.replaced[k] = false;
  }
  result.replacedCount = 0;
  for (size_t file = 0; file < result.changedFiles.size(); ++file) {
    if (result.changedFiles[file]) folder.strings[file] = result.earlierTexts[file];
    result.changedFiles[file] = false;
  }
  if (replanned) PlanPassLists(state, StringPointers(folder).data());
}

std::string ChangedFileList(const ShaderFolder& folder, const ReloadResult& result) {
  std::string list;
  for (size_t file = 0; file < result.changedFiles.size(); ++file) {
    if (result.changedFiles[file]) list += (list.empty() ? "" : ", ") + FragmentPath(folder, int(file));
  }
  return list;
}
