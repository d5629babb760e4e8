// The files a production.toml names, as the browser's page fetches them
// before the folder is read: the timeline first, each shader file once, and
// no path that would lead out of the folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/production_folder.h"

namespace {

struct NamedCase {
  const char* what;
  const char* text;
  std::vector<std::string> named;
};

const NamedCase NamedCases[] = {
    {"no timeline key: the default, then each file once in the order named",
     "name = \"a\"\ntempo = 120\n"
     "[[program]]\nname = \"one\"\nfiles = [\"shaders/common.glsl\", \"shaders/one.glsl\"]\n"
     "[[program]]\nname = \"two\"\nfiles = [\"shaders/common.glsl\", \"shaders/two.glsl\"]\n",
     {"timeline.toml", "shaders/common.glsl", "shaders/one.glsl", "shaders/two.glsl"}},
    {"a timeline of its own, and a shader file that is the timeline's path",
     "timeline = \"scenes/cut.toml\"\n[[program]]\nname = \"p\"\nfiles = [\"main.glsl\", \"scenes/cut.toml\"]\n",
     {"scenes/cut.toml", "main.glsl"}},
    {"paths out of the folder, absolute, with a drive or a backslash are left out",
     "timeline = \"../elsewhere.toml\"\n[[program]]\nname = \"p\"\n"
     "files = [\"/etc/passwd\", \"c:x.glsl\", \"a\\\\b.glsl\", \"ok/../../x.glsl\", \"ok.glsl\"]\n",
     {"ok.glsl"}},
    {"text that does not parse names nothing", "name = \"a\"\n[[program]\nfiles = [\"x.glsl\"]\n", {}},
    // The reader refuses what has no list of paths; nothing is there to fetch.
    {"files that are no list, and entries that are no text",
     "[[program]]\nname = \"p\"\nfiles = \"x.glsl\"\n[[program]]\nname = \"q\"\nfiles = [1, \"y.glsl\"]\n",
     {"timeline.toml", "y.glsl"}},
};

TEST(ProductionFilesNamed, AsThePageFetchesThem) {
  for (const NamedCase& c : NamedCases) {
    EXPECT_EQ(FilesNamedBy(c.text), c.named) << c.what;
  }
}

}  // namespace
