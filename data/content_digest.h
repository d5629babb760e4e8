// The content digest: one number for what decides the frames of a build
// and its timeline (the string table's texts, the program recipes, the
// timeline's tables, the render graph's numbers), so that an export folder
// knows whether two runs draw the same frames. By values, never addresses:
// two builds of the same content agree.
#pragma once
#include <cstddef>
#include <cstdint>

struct Timeline;

// 64-bit FNV-1a, continued from `digest`. Words and floats go in as their
// little-endian bytes, so machines of either order agree; a text goes in with
// its terminating zero, so that "ab" + "c" differs from "a" + "bc".
constexpr uint64_t FnvOffsetBasis = 0xcbf29ce484222325ull;
uint64_t DigestBytes(uint64_t digest, const void* bytes, size_t size);
uint64_t DigestWords(uint64_t digest, const void* words, size_t count);  // 32-bit words, read by memcpy
uint64_t DigestText(uint64_t digest, const char* text);

// The timeline's tables (scene beats, pass lists, track records, key pool),
// by their values and never by their addresses.
uint64_t TimelineDigest(uint64_t digest, const Timeline& timeline);
// The string table's texts, the program recipes, the timeline played (the
// compiled-in one, or a file's) and the render graph's tables: what decides
// the frames, apart from the size and the frame rate.
uint64_t ContentDigest(const Timeline& timeline);
// The same for a production read from a folder: every shader file's text,
// the graph, the tempo, the constants and the timeline; the digest of a
// folder's production changes with any of its files that decides a frame.
struct Production;
uint64_t ProductionDigest(const Production& production, const Timeline& timeline);
