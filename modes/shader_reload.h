// Live shader reload for the development mode: while the demo runs, the
// programs are rebuilt from the fragment files of a shaders/ folder (laid out
// like the repository's, see the production's fragmentFiles) as soon as a
// save of one of those files has settled (platform/save_settle.h: the file
// still for a few tens of milliseconds, and still while read).
//
// Order of use: OpenShaderFolder once (it only reads files, so a folder that
// will not do is found before loading), load as usual (the programs come
// from the embedded fragments), then ReloadChangedShaders between
// two frames, every frame. When it replaced any program, the new build holds
// its default uniform values: rerun the precalc frame if `rerunPrecalc` says
// so (RenderFrame(state, 0, 0, true)), then WorkOutSceneStarts(state) for
// what the scenes inherit from it. The builds it replaced stay alive until the
// caller settles the rebuild: KeepRebuild frees them, UndoRebuild puts them
// back (say, when the new build proves too slow to draw).
//
// A program is rebuilt with the assembly that loading uses (RecipeSources,
// StartRecipe), from the latest text of each of its fragments. A build that
// fails leaves the previous one running; the compiler's log is printed once,
// each line traced to the fragment file and line it points at, and the next
// save that compiles takes over. A fragment file that vanishes, or turns into
// something else than a regular file of at most FragmentByteLimit bytes, is
// reported once; its last text stays in use and the file is read again when
// it changes. Nothing but regular files is ever opened: a FIFO in the folder
// cannot hang the program, nor a link to a device fill its memory.
//
// It does not notice new files, reread the program recipes or the string
// table's uniform names, or touch render targets. Desktop only: the line
// tracing assumes the fragments reach the driver as written, and the browser
// build has no folder to read.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl.h"

#include "data/production.h"
#include "platform/file_system.h"
#include "platform/save_settle.h"

struct RenderState;

// The biggest fragment file is about 12 KB; anything near this is no shader.
constexpr int64_t FragmentByteLimit = int64_t(4) << 20;

// What of a fragment file, as last read, is compared on the next poll.
// Nanoseconds and size, because a save within the file system's timestamp
// granularity can keep the modification time; the inode, because editors
// that save by renaming a new file over the old one may keep both.
struct ShaderFolder {
  std::string dir;
  const Production* production = nullptr;  // whose fragment files it watches
  // The strings the next rebuild assembles from: each fragment's latest
  // text read from the folder (the loaded text until its file is first
  // read, the earlier text again after UndoRebuild), the uniform names as
  // loaded. By string index, like what follows.
  std::vector<std::string> strings;
  std::vector<FileStamp> stamps;
  std::vector<SaveSettle> settles;  // a change of each since, until it has settled and been read
  // What was last said about each file that could not be taken, so that it
  // is said once; empty once the file reads again.
  std::vector<std::string> refused;
};

// Makes `folder` watch `dir`, whose fragments are what the running programs
// were loaded from until a poll finds otherwise: the first
// ReloadChangedShaders rebuilds the programs whose files differ from the
// embedded text. Empty when every fragment file can be read; otherwise one
// line naming the missing folder or the first fragment file that is missing,
// is no regular file, or is larger than FragmentByteLimit, for the caller to
// print before it gives up.
std::string OpenShaderFolder(const std::string& dir, const Production& production, ShaderFolder& folder);

struct ReloadResult {
  bool replaced[MaxPrograms] = {};  // the slot holds a new build
  bool failed[MaxPrograms] = {};    // a rebuild failed; the slot keeps its previous build
  int replacedCount = 0;
  // A replaced program draws into a target that only the precalc frame draws.
  bool rerunPrecalc = false;
  // Until the rebuild is settled: the build each replaced slot held, and the
  // fragment files whose new text the rebuild took, with their earlier texts.
  GLuint previous[MaxPrograms] = {};
  std::vector<std::string> previousSources[MaxPrograms];  // what each was compiled from
  std::vector<bool> changedFiles;  // by string index
  std::vector<std::string> earlierTexts;
  // What the poll said on stderr, without the program's name in front: the
  // files it refused, and the failed builds' logs, each line traced to its
  // file ("live/post/GradeMain.glsl:12: error: ..."). The line naming the
  // programs that keep their previous build follows them there, from
  // `failed`.
  std::vector<std::string> refusals;
  std::vector<std::string> errors;
};

// Polls every fragment file (one stat each when nothing changed) at `nowMs`,
// by any clock that moves forward, rereads the changed ones whose save has
// settled and rebuilds every program that uses a fragment whose text
// changed. Problems go to stderr, once each.
ReloadResult ReloadChangedShaders(ShaderFolder& folder, RenderState& state, double nowMs);

// Settle a reload that replaced programs, once: after either, `result` has
// nothing left to settle. Take ChangedFileList before.
//
// Frees the builds that a reload replaced: the new ones stay.
void KeepRebuild(ReloadResult& result);

// Puts the builds that a reload replaced back into their slots and frees the
// new ones. The changed fragments go back to their earlier texts, so that a
// later rebuild of another program does not take the new ones up; their
// files are read again when they next change. Like a reload, it leaves the
// programs' uniforms and the precalc images for the caller to redo.
void UndoRebuild(ShaderFolder& folder, RenderState& state, ReloadResult& result);

// The paths of the fragment files a reload took new text from, joined by ", ".
std::string ChangedFileList(const ShaderFolder& folder, const ReloadResult& result);
// "programs 8 (DofVerticalMain), 9 (DofHexMain)": those chosen, by number and name.
std::string ProgramList(const Production& production, const bool* chosen);
