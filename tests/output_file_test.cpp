// Outputs through symbolic links: a link is never replaced; the file it
// leads to gets the bytes whole, or a device or pipe behind it gets them in
// place; links that cannot be followed are refused before and at the write.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "platform/output_file.h"

namespace fs = std::filesystem;

namespace {

// A folder of its own, removed at the end.
struct ScratchFolder {
  std::string dir;
  ScratchFolder() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    dir = (fs::temp_directory_path() / ("beatmarch-output-file-" + std::to_string(now))).string();
    fs::create_directories(dir);
  }
  ~ScratchFolder() { fs::remove_all(dir); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string Path(const std::string& name) const { return dir + "/" + name; }
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A folder's tree in the notation the cases are written in, by name:
// "sub/" a folder, "a.lnk->t.txt" a link and its text, "t.txt=old" a file
// and its bytes. "{dir}" stands for the scratch folder in links' texts.
using Tree = std::map<std::string, std::string>;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Entries of the notation, each applied over the last: "t.txt=new" after
// "t.txt=old" leaves the new bytes.
Tree Parsed(const std::string& notation, Tree tree = {}) {
  std::istringstream entries(notation);
  for (std::string entry; std::getline(entries, entry, ';');) {
    if (entry.empty()) continue;
    const size_t link = entry.find("->"), file = entry.find('=');
    if (link != std::string::npos) {
      tree[entry.substr(0, link)] = "->" + entry.substr(link + 2);
    } else if (file != std::string::npos) {
      tree[entry.substr(0, file)] = "=" + entry.substr(file + 1);
    } else {
      tree[entry.substr(0, entry.size() - 1)] = "/";
    }
  }
  return tree;
}

void Make(const ScratchFolder& scratch, const Tree& tree) {
  for (const auto& [name, what] : tree) {
    const std::string path = scratch.Path(name);
    if (what == "/") {
      fs::create_directory(path);
    } else if (what.rfind("->", 0) == 0) {
      fs::create_symlink(Replaced(what.substr(2), "{dir}", scratch.dir), path);
    } else {
      std::ofstream(path, std::ios::binary) << what.substr(1);
    }
  }
}

// Links are looked at, never followed: some here lead nowhere, or in a loop.
void Find(const std::string& root, const fs::path& folder, Tree& tree) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(root).string();
    const fs::file_type type = entry.symlink_status().type();
    if (type == fs::file_type::symlink) {
      tree[name] = "->" + Replaced(fs::read_symlink(entry.path()).string(), root, "{dir}");
    } else if (type == fs::file_type::directory) {
      tree[name] = "/";
      Find(root, entry.path(), tree);
    } else {
      tree[name] = "=" + ReadBytes(entry.path().string());
    }
  }
}

Tree Found(const ScratchFolder& scratch) {
  Tree tree;
  Find(scratch.dir, scratch.dir, tree);
  return tree;
}

std::string Text(const Tree& tree) {
  std::string text;
  for (const auto& [name, what] : tree) text += name + (what == "/" ? "/" : what) + ";";
  return text;
}

// "l0.lnk->l1.lnk;...": `links` links in a row, the last to t.txt.
std::string Chain(int links) {
  std::string chain;
  for (int i = 0; i < links; ++i) {
    const std::string next = i + 1 == links ? "t.txt" : "l" + std::to_string(i + 1) + ".lnk";
    chain += "l" + std::to_string(i) + ".lnk->" + next + ";";
  }
  return chain;
}

// The two ways bytes reach an output: by this program, and by another one
// (an encoder) writing the temporary file or the stream it is given.
using Writer = std::function<bool(const std::string& path, const std::string& bytes, std::string& error)>;

bool WriteWhole(const std::string& path, const std::string& bytes, std::string& error) {
  return WriteFileWhole(
      path,
      [&](std::FILE* file, std::string&) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        return true;
      },
      error);
}

bool WriteAsEncoder(const std::string& path, const std::string& bytes, std::string& error) {
  EncoderOutput output;
  if (!OpenEncoderOutput(path, output, error)) return false;
  if (output.stream >= 0) {
    EXPECT_EQ(write(output.stream, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  } else {
    std::ofstream(output.temporary, std::ios::binary) << bytes;
  }
  return KeepEncoderOutput(output, error);
}

const struct {
  const char* name;
  Writer write;
} Writers[] = {{"WriteFileWhole", WriteWhole}, {"the encoder's output", WriteAsEncoder}};

}  // namespace

TEST(OutputFile, ALinkStaysALinkAndWhereItLeadsGetsTheBytes) {
  const struct {
    const char* what;
    std::string tree;     // before the write
    const char* path;     // written, from the scratch folder
    const char* written;  // what the tree has changed into, over `tree`
    const char* problem;  // in OutputPathProblem's answer, and then the write fails; empty: both succeed
  } cases[] = {
      {"a link to a file", "o.lnk->t.txt;t.txt=old;", "o.lnk", "t.txt=new;", ""},
      {"a link by an absolute name", "o.lnk->{dir}/t.txt;t.txt=old;", "o.lnk", "t.txt=new;", ""},
      {"a dangling link", "o.lnk->t.txt;", "o.lnk", "t.txt=new;", ""},
      {"a link read from its own folder", "sub/;sub/o.lnk->../t.txt;t.txt=old;", "sub/o.lnk", "t.txt=new;", ""},
      {"a chain across folders, each link read from its own",
       "a.lnk->sub/b.lnk;sub/;sub/b.lnk->c.lnk;sub/c.lnk->../t.txt;", "a.lnk", "t.txt=new;", ""},
      {"a file in a linked folder", "d.lnk->sub;sub/;sub/t.txt=old;", "d.lnk/t.txt", "sub/t.txt=new;", ""},
      {"a link to a device", "o.lnk->/dev/null;", "o.lnk", "", ""},
      {"the longest chain followed", Chain(40), "l0.lnk", "t.txt=new;", ""},
      {"a chain one longer", Chain(41), "l0.lnk", "", "a chain of more than 40 symbolic links"},
      {"a loop", "a.lnk->b.lnk;b.lnk->a.lnk;", "a.lnk", "", "its symbolic links run in a loop"},
      {"a link to itself", "a.lnk->a.lnk;", "a.lnk", "", "its symbolic links run in a loop"},
      {"a chain into a loop", "a.lnk->b.lnk;b.lnk->c.lnk;c.lnk->b.lnk;", "a.lnk", "", "run in a loop"},
      {"a dangling link into a missing folder", "o.lnk->none/t.txt;", "o.lnk", "",
       "o.lnk leads to {dir}/none/t.txt: the folder {dir}/none does not exist"},
      {"a link to a folder", "o.lnk->sub;sub/;", "o.lnk", "", "sub is a folder"},
  };
  for (const auto& writer : Writers) {
    for (const auto& c : cases) {
      const std::string what = std::string(c.what) + " through " + writer.name;
      ScratchFolder scratch;
      const Tree before = Parsed(c.tree);
      Make(scratch, before);
      const std::string path = scratch.Path(c.path);
      const std::string problem = OutputPathProblem(path);
      const std::string expected = Replaced(c.problem, "{dir}", scratch.dir);
      if (expected.empty()) {
        EXPECT_EQ(problem, "") << what;
      } else {
        EXPECT_NE(problem.find(expected), std::string::npos) << what << ": said " << problem;
      }
      std::string error;
      const bool written = writer.write(path, "new", error);
      EXPECT_EQ(written, expected.empty()) << what << ": " << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << what << ": " << error;
      EXPECT_EQ(Text(Found(scratch)), Text(Parsed(written ? c.written : "", before))) << what;
    }
  }
}

TEST(OutputFile, TwoNamesOfOneOutputAreOneThroughLinks) {
  const struct {
    const char* what;
    const char* tree;
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"a dangling link and its target's name", "o.lnk->t.txt;", "o.lnk", "t.txt", true},
      {"a dangling link and its target by another spelling", "sub/;sub/o.lnk->../t.txt;", "sub/o.lnk", "./t.txt",
       true},
      {"two dangling links to one name", "a.lnk->t.txt;sub/;sub/b.lnk->../t.txt;", "a.lnk", "sub/b.lnk", true},
      {"a link to a file and the file", "o.lnk->t.txt;t.txt=old;", "o.lnk", "t.txt", true},
      {"a dangling link and another name", "o.lnk->t.txt;", "o.lnk", "u.txt", false},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    Make(scratch, Parsed(c.tree));
    EXPECT_EQ(SameOutput(scratch.Path(c.a), scratch.Path(c.b)), c.same) << c.what;
    EXPECT_EQ(SameOutput(scratch.Path(c.b), scratch.Path(c.a)), c.same) << c.what << ", the other way";
  }
}

// The system's own links (/dev/stdout leads to one) resolve by what the
// process holds open, not by their text: a shell's redirection into a file,
// a pipe, or a file already deleted.
TEST(OutputFile, TheSystemsOwnLinksReachWhatTheProcessHoldsOpen) {
  for (const auto& writer : Writers) {
    ScratchFolder scratch;
    const std::string file = scratch.Path("t.txt");
    const int held = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(held, 0);
    const std::string path = "/proc/self/fd/" + std::to_string(held);
    std::string error;
    EXPECT_EQ(OutputPathProblem(path), "") << writer.name;
    EXPECT_TRUE(writer.write(path, "new", error)) << writer.name << ": " << error;
    EXPECT_EQ(Text(Found(scratch)), "t.txt=new;") << writer.name;

    unlink(file.c_str());
    EXPECT_NE(OutputPathProblem(path).find("does not name"), std::string::npos) << writer.name;
    EXPECT_FALSE(writer.write(path, "newer", error)) << writer.name << ": a deleted file's name was made again";
    EXPECT_EQ(Text(Found(scratch)), "") << writer.name;
    close(held);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::string pipePath = "/proc/self/fd/" + std::to_string(ends[1]);
    EXPECT_EQ(OutputPathProblem(pipePath), "") << writer.name;
    EXPECT_TRUE(writer.write(pipePath, "piped", error)) << writer.name << ": " << error;
    close(ends[1]);
    char got[16] = {};
    EXPECT_EQ(read(ends[0], got, sizeof got), 5) << writer.name;
    EXPECT_STREQ(got, "piped") << writer.name;
    close(ends[0]);
    EXPECT_EQ(Text(Found(scratch)), "") << writer.name;
  }
}
