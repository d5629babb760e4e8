// Whether a file is a complete PNG of a given size, told from its first 24
// bytes and its last 12 without decoding it: the signature, an IHDR chunk
// first with that size, and the IEND chunk last. What a killed writer or
// another program leaves in a PNG's place fails it.
#pragma once
#include <cstdint>
#include <string>

// `head` holds at least 24 bytes, `tail` 12 (both read only when `size` allows).
bool IsCompletePng(const uint8_t* head, const uint8_t* tail, int64_t size, int width, int height);

// The same for a regular file at `path` (a link is followed): false when it
// cannot be read.
bool FileIsCompletePng(const std::string& path, int width, int height);
