/*
 * Folds everything that decides a build's frames into one 64-bit number, FNV-1a style, where each
 * byte is xored in and then multiplied by the prime. DigestBytes is the core step. DigestWords
 * feeds 32-bit words as little-endian bytes, DigestText adds each text's terminating zero, and
 * DigestTable puts a table's length before its words. ContentDigest walks the compiled-in tables,
 * and ProductionDigest walks a production held in memory; both end with or include TimelineDigest.
 * The running digest is threaded through every call, so the order of the steps is part of the
 * value.
 */
#include "data/content_digest.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "data/production.h"
#include "data/render_graph.h"
#include "data/string_table.h"
#include "timeline/timeline.h"

namespace {

constexpr uint64_t FnvPrime = 0x100000001b3ull;

// The tables are read word by word: no padding may sit between the fields.
// The targets' and passes' rows also carry their names, which the digest
// leaves out (see TargetNumbers).
static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4, "32-bit words");
// DigestTable reads these rows as a count of 4-byte words, so a size other than that count would
// take in padding or drop fields; these asserts stop the build instead.
static_assert(sizeof(PassInputs) == (1 + MaxPassInputs) * 4, "render graph rows are plain words");
static_assert(sizeof(PassConstants) == (1 + 3 * MaxPassConstants) * 4, "render graph rows are plain words");
static_assert(sizeof(ProgramRecipe) == 2 * 4, "program recipes are plain words");

// A table's length goes in before its words, so that tables cannot trade
// words at their borders.
uint64_t DigestTable(uint64_t digest, const void* words, size_t count) {
  // The length is cut to 32 bits so that it goes in as one word like the rest: a table of 3 words
  // is preceded by the bytes 03 00 00 00.
  const uint32_t length = uint32_t(count);
  return DigestWords(DigestWords(digest, &length, 1), words, count);
}

// The numbers of the targets' and passes' rows, field by field in order, as
// the rows were before they carried their names: what is drawn, and what an
// export folder made before still resumes by. A name changes no frame.
std::vector<int32_t> TargetNumbers() {
  // Five words per target, in field order; isStatic goes in as stored.
  std::vector<int32_t> words;
  for (const RenderTarget& t : RenderTargets) {
    words.insert(words.end(), {t.attachments, t.width, t.height, t.divisor, t.isStatic});
  }
  return words;
}

std::vector<int32_t> PassNumbers() {
  std::vector<int32_t> words;
  // Two words per pass: its program and target rows.
  for (const Pass& pass : Passes) words.insert(words.end(), {pass.program, pass.target});
  return words;
}

}  // namespace

uint64_t DigestBytes(uint64_t digest, const void* bytes, size_t size) {
  const uint8_t* byte = static_cast<const uint8_t*>(bytes);
  // The multiply wraps modulo 2^64, as unsigned arithmetic does.
  for (size_t i = 0; i < size; ++i) digest = (digest ^ byte[i]) * FnvPrime;
  return digest;
}

uint64_t DigestWords(uint64_t digest, const void* words, size_t count) {
  const uint8_t* source = static_cast<const uint8_t*>(words);
  for (size_t i = 0; i < count; ++i) {
    uint32_t word;
    // memcpy reads the word whatever its type (int or float) and alignment; the bytes then go in
    // low first, so 0x01020304 is fed as 04 03 02 01 on any host.
    std::memcpy(&word, source + 4 * i, 4);
    const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    digest = DigestBytes(digest, bytes, 4);
  }
  return digest;
}

// The +1 takes in the terminating zero.
uint64_t DigestText(uint64_t digest, const char* text) { return DigestBytes(digest, text, std::strlen(text) + 1); }

uint64_t TimelineDigest(uint64_t digest, const Timeline& timeline) {
  // The scene count sizes three tables: beats and tracks hold two words per scene, pass lists one.
  const size_t scenes = size_t(timeline.sceneCount);
  digest = DigestTable(digest, timeline.sceneBeats, 2 * scenes);
  digest = DigestTable(digest, timeline.scenePassLists, scenes);
  digest = DigestTable(digest, timeline.sceneTracks, 2 * scenes);
  digest = DigestTable(digest, timeline.trackWords, size_t(timeline.trackWordCount));
  return DigestTable(digest, timeline.keyPool, size_t(timeline.keyPoolSize));
}

uint64_t ContentDigest(const Timeline& timeline) {
  // Starts from the offset basis, not from a caller's digest, so the value stands alone.
  uint64_t digest = FnvOffsetBasis;
  for (int i = 0; i < StringCount; ++i) digest = DigestText(digest, StringTable[i]);
  digest = DigestTable(digest, ProgramRecipes, 2 * ProgramCount);
  digest = DigestTable(digest, SourceRecipe, SourceCount);
  digest = TimelineDigest(digest, timeline);
  // Only the numbers of these rows go in, so renaming a pass or target leaves the digest as it
  // was.
  const std::vector<int32_t> targets = TargetNumbers(), passes = PassNumbers();
  digest = DigestTable(digest, targets.data(), targets.size());
  digest = DigestTable(digest, passes.data(), passes.size());
  // sizeof / 4 counts every word of the whole arrays, used slots and unused alike.
  digest = DigestTable(digest, PassInputLists, sizeof PassInputLists / 4);
  digest = DigestTable(digest, PassConstantLists, sizeof PassConstantLists / 4);
  digest = DigestTable(digest, PassListStorage, PassListStorageSize);
  return DigestTable(digest, PassConstantValues, PassConstantValueCount);
}

uint64_t ProductionDigest(const Production& production, const Timeline& timeline) {
  uint64_t digest = FnvOffsetBasis;
  const double tempo = production.beatsPerMinute;
  // The tempo goes in as the double's bytes as they lie in memory, not through DigestWords.
  digest = DigestBytes(digest, &tempo, sizeof tempo);
  for (const std::string& text : production.strings) digest = DigestText(digest, text.c_str());
  for (const ProductionTarget& t : production.targets) {
    // Six words per target: once becomes 0 or 1, and the format its enum value. ContentDigest lays
    // out five words per target, so the two digests are not comparable with each other.
    const int32_t numbers[] = {t.attachments, t.width, t.height, t.divisor, t.once ? 1 : 0, int32_t(t.format)};
    digest = DigestTable(digest, numbers, std::size(numbers));
  }
  for (const ProductionProgram& program : production.programs) {
    // Fragments go in as string indices; their texts were taken in above, with the strings.
    digest = DigestTable(digest, program.fragments.data(), program.fragments.size());
    for (const std::string& define : program.defines) digest = DigestText(digest, define.c_str());
  }
  for (const ProductionPass& pass : production.passes) {
    const int32_t numbers[] = {pass.program, pass.target};
    digest = DigestTable(digest, numbers, 2);
    // The whole structs go in, including slots past their counts.
    digest = DigestTable(digest, &pass.inputs, sizeof pass.inputs / 4);
    digest = DigestTable(digest, &pass.constants, sizeof pass.constants / 4);
  }
  digest = DigestTable(digest, production.listStorage.data(), production.listStorage.size());
  digest = DigestTable(digest, production.constantValues.data(), production.constantValues.size());
  for (const EdgeClampedInput& input : production.edgeClamped) digest = DigestTable(digest, &input, sizeof input / 4);
  digest = DigestTable(digest, &production.reflectionTint, 1);
  // The timeline comes last, after the graph.
  return TimelineDigest(digest, timeline);
}
