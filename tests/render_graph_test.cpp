// The render-target and render-graph tables: sizes, texture numbering, and
// the data flow of every pass list.
#include <gtest/gtest.h>

#include <set>

#include "data/render_graph.h"
#include "data/string_table.h"
#include "graph/render_targets.h"

namespace {

// Collects the pass numbers of the list that starts at `start`, in list order. `EntriesOf` gives
// the half-open range [first, end) of entry slots, and each slot is mapped to its pass by
// `PassOfEntry`. The read-before-write test depends on this order being kept.
std::vector<int> PassesOf(int32_t start) {
  std::vector<int> passes;
  const ListEntries entries = EntriesOf(BuiltInProduction(),start);
  for (int32_t e = entries.first; e < entries.end; ++e) passes.push_back(PassOfEntry(BuiltInProduction(),e));
  return passes;
}

// The passes whose first three inputs the read-before-write check skips.
bool IsGBufferPass(int pass) { return pass == 2 || pass == 46 || pass == 50; }

}  // namespace

// Each case gives a target, a screen size and the expected size. Targets 2 and 18 keep a fixed
// size on any screen. The others divide the screen and truncate: target 14 on 720 rows gives 720 /
// 32 = 22.5, so 22. Target 16 on 160x90 gives 2x1. Target 17 on 100x50 gives 1x0, so a side can
// truncate to zero.
TEST(RenderTargets, SizesDivideTheScreenWithTruncation) {
  struct Case {
    int target, screenWidth, screenHeight, width, height;
  } cases[] = {
      {0, 1280, 720, 1280, 720},  {1, 1280, 720, 1280, 720}, {2, 1280, 720, 1024, 1024}, {2, 160, 90, 1024, 1024},
      {7, 1280, 720, 640, 360},   {3, 1280, 720, 160, 90},   {12, 1280, 720, 80, 45},    {14, 1280, 720, 40, 22},
      {16, 1280, 720, 20, 11},    {16, 160, 90, 2, 1},       {17, 100, 50, 1, 0},        {4, 161, 91, 161, 91},
      {18, 1280, 720, 180, 20},   {18, 4, 2, 180, 20},
  };
  for (const Case& c : cases) {
    // Screen sizes here are plain ints passed straight in; the production is always the built-in
    // one.
    const TargetExtent size = TargetSize(BuiltInProduction(), c.target, c.screenWidth, c.screenHeight);
    EXPECT_EQ(size.width, c.width) << "target " << c.target << " on " << c.screenWidth << "x" << c.screenHeight;
    EXPECT_EQ(size.height, c.height) << "target " << c.target << " on " << c.screenWidth << "x" << c.screenHeight;
  }
}

// `TextureIndex` and `TargetOfTexture` are checked as inverses on each case. Target 4 attachment 2
// gives `ReflectionTintTexture`, so target 4 has at least three attachments.
TEST(RenderTargets, TexturesFollowTheAttachmentCounts) {
  struct Case {
    int target, attachment, texture;
  } cases[] = {{1, 0, LensDirtTexture},     {2, 0, NoiseTexture},          {3, 0, Bloom8Texture},
               {4, 0, GBufferColourTexture}, {4, 2, ReflectionTintTexture}, {5, 0, ReflectionsTexture},
               {11, 0, Bloom8PartnerTexture}, {17, 0, Bloom64PartnerTexture}, {18, 0, SpotListsTexture}};
  for (const Case& c : cases) {
    EXPECT_EQ(TextureIndex(BuiltInProduction(),c.target, c.attachment), c.texture) << "target " << c.target;
    EXPECT_EQ(TargetOfTexture(BuiltInProduction(),c.texture), c.target) << "texture " << c.texture;
  }
  // Target 0 is left out of the sum because it owns no textures; the read-before-write test also
  // treats it that way. The attachment counts of the other targets must add up to exactly
  // `TextureCount`.
  int attachments = 0;
  for (int t = 1; t < TargetCount; ++t) attachments += RenderTargets[t].attachments;
  EXPECT_EQ(attachments, TextureCount);
}

// The named lists lie end to end over the whole storage, each after its
// count: the plan's entries and the export's digest cover every word.
TEST(RenderGraph, TheNamedListsTileTheirStorageInOrder) {
  // `next` is the end of the previous list. Each list's entries must begin one slot past it, which
  // leaves room for the count word. The first list therefore has its count at 0 and its first
  // entry at 1.
  int32_t next = 0;
  for (const PassList& list : PassLists) {
    const ListEntries entries = EntriesOf(BuiltInProduction(),list.start);
    EXPECT_EQ(entries.first, next + 1) << "list " << list.name << " after one count word";
    // No list may be empty.
    EXPECT_GT(entries.end, entries.first) << "list " << list.name;
    next = entries.end;
  }
  // The last list must end exactly at the storage size, leaving no trailing words.
  EXPECT_EQ(next, PassListStorageSize);
}

// Names match exactly and are case-sensitive. Lowercase "a", "A " with a trailing space, the empty
// string and a number all give -1.
TEST(RenderGraph, ListsAreFoundByNameAndByStart) {
  const struct {
    const char* name;
    int32_t start;
  } cases[] = {{"A", PassListA}, {"B", PassListB}, {"C", PassListC},
               {"a", -1},        {"D", -1},        {"", -1},         {"A ", -1}, {"48", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(PassListNamed(BuiltInProduction(),c.name), c.start) << "\"" << c.name << "\"";
    // The reverse lookup is checked only for names that were found.
    if (c.start >= 0) {
      EXPECT_STREQ(PassListName(BuiltInProduction(),c.start), c.name);
    }
  }
  // Any start that no list begins at gives `nullptr`, -1 included.
  for (int32_t start : {-1, 1, 47, 49, 144}) EXPECT_EQ(PassListName(BuiltInProduction(),start), nullptr) << "start " << start;
}

// Each list is replayed on its own, and `written` is reset per list. A texture counts as written
// only once an earlier pass in the same list has drawn to its target.
TEST(RenderGraph, EveryPassReadsOnlyWhatIsAlreadyWritten) {
  for (const PassList& list : PassLists) {
    // The render-once images exist from the precalc frame on.
    std::set<int> written = {LensDirtTexture, NoiseTexture};
    for (int pass : PassesOf(list.start)) {
      const int target = Passes[pass].target;
      const PassInputs& inputs = PassInputLists[pass];
      std::set<int> own;
      // Target 0 owns no textures, so a pass drawing to it adds nothing to `written`.
      if (target != 0) {
        for (int a = 0; a < RenderTargets[target].attachments; ++a) own.insert(TextureIndex(BuiltInProduction(),target, a));
      }
      for (int i = 0; i < inputs.count; ++i) {
        const int texture = inputs.textures[i];
        if (IsGBufferPass(pass) && i < 3) continue;  // placeholders that only put the noise on unit 3
        EXPECT_TRUE(written.count(texture)) << "pass " << pass << " reads texture " << texture << " before it is written";
        // A pass may not sample any attachment of the target it draws to.
        EXPECT_FALSE(own.count(texture)) << "pass " << pass << " reads its own target";
      }
      // The pass's own textures are added only after its inputs are checked, so they count as
      // written for later passes only.
      written.insert(own.begin(), own.end());
    }
  }
}

// Blur passes (program 4) carry three constants and lens-dirt passes (program 0) carry one. Every
// other pass carries none.
TEST(RenderGraph, ConstantsNameBlurAndLensDirtUniformsAndPoolValues) {
  for (int pass = 0; pass < PassCount; ++pass) {
    const PassConstants& constants = PassConstantLists[pass];
    const bool blur = Passes[pass].program == 4;
    const bool lensDirt = Passes[pass].program == 0;
    // This is an assert rather than an expect, because the checks below index `entries[0]` to
    // `entries[2]` and depend on the count.
    ASSERT_EQ(constants.count, blur ? 3 : lensDirt ? 1 : 0) << "pass " << pass;
    for (int c = 0; c < constants.count; ++c) {
      const PassConstant& k = constants.entries[c];
      EXPECT_GE(k.offset, 0);
      // Every constant's components must lie inside `PassConstantValues`.
      EXPECT_LE(k.offset + k.components, PassConstantValueCount) << "pass " << pass;
    }
    if (lensDirt) {
      // The lens-dirt program plays two roles. Drawing to target 18, it has the flag set to 1 and
      // takes no inputs. Elsewhere it has the flag at 0 and reads target 18's first attachment.
      const bool buildsSpotLists = Passes[pass].target == 18;
      EXPECT_STREQ(StringTable[constants.entries[0].name], "uBuildSpotLists") << "pass " << pass;
      EXPECT_EQ(constants.entries[0].components, 1) << "pass " << pass;
      EXPECT_EQ(PassConstantValues[constants.entries[0].offset], buildsSpotLists ? 1.0f : 0.0f) << "pass " << pass;
      const PassInputs& inputs = PassInputLists[pass];
      ASSERT_EQ(inputs.count, buildsSpotLists ? 0 : 1) << "pass " << pass;
      if (!buildsSpotLists) {
        EXPECT_EQ(inputs.textures[0], TextureIndex(BuiltInProduction(),18, 0)) << "the image reads the spot lists";
      }
      continue;
    }
    if (!blur) continue;
    EXPECT_STREQ(StringTable[constants.entries[0].name], "uDirection");
    EXPECT_STREQ(StringTable[constants.entries[1].name], "uBlurSize");
    EXPECT_STREQ(StringTable[constants.entries[2].name], "g");
    // Reflection blurs (passes 4 to 7) scale by the blur amount; bloom blurs do not.
    const float gain = PassConstantValues[constants.entries[2].offset];
    EXPECT_EQ(gain, pass <= 7 ? 1.0f : 0.0f) << "pass " << pass;
    // Each group of four blurs: horizontal and vertical with size 2, then with size 3.
    const int position = pass <= 7 ? pass - 4 : (pass - 13) % 5 - 1;
    const float* direction = PassConstantValues + constants.entries[0].offset;
    // Even positions blur along x, odd positions along y.
    EXPECT_EQ(direction[0], position % 2 == 0 ? 1.0f : 0.0f) << "pass " << pass;
    EXPECT_EQ(direction[1], position % 2 == 0 ? 0.0f : 1.0f) << "pass " << pass;
    EXPECT_EQ(PassConstantValues[constants.entries[1].offset], position < 2 ? 2.0f : 3.0f) << "pass " << pass;
  }
}

// Each program's slice of `SourceRecipe` must begin where the previous one ended, and the slices
// together must cover exactly `SourceCount` entries.
TEST(ProgramRecipes, AreContiguousAndStartWithAVersionLine) {
  int32_t next = 0;
  for (int k = 0; k < ProgramCount; ++k) {
    EXPECT_EQ(ProgramRecipes[k].first, next) << "program " << k;
    next += ProgramRecipes[k].count;
    const char* first = StringTable[SourceRecipe[ProgramRecipes[k].first]];
    // `rfind` from position 0 can only match at 0, so this is a prefix test.
    EXPECT_EQ(std::string(first).rfind("#version", 0), 0u) << "program " << k;
  }
  EXPECT_EQ(next, SourceCount);
}
