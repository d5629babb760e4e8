#include "platform/png_check.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

constexpr uint8_t PngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The IHDR chunk's length (13) and type, right after the signature.
constexpr uint8_t IhdrStart[8] = {0, 0, 0, 13, 'I', 'H', 'D', 'R'};
// The IEND chunk: no data, so its CRC never varies.
constexpr uint8_t IendChunk[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xae, 0x42, 0x60, 0x82};
constexpr size_t PngHeadSize = 24;  // signature, IHDR's length and type, width, height
// Signature, the whole IHDR chunk and IEND: nothing shorter is a PNG.
constexpr int64_t SmallestPng = 8 + 25 + 12;
uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

}  // namespace

bool IsCompletePng(const uint8_t* head, const uint8_t* tail, int64_t size, int width, int height) {
  return size >= SmallestPng && std::memcmp(head, PngSignature, 8) == 0 && std::memcmp(head + 8, IhdrStart, 8) == 0 &&
         BigEndian32(head + 16) == uint32_t(width) && BigEndian32(head + 20) == uint32_t(height) &&
         std::memcmp(tail, IendChunk, 12) == 0;
}

bool FileIsCompletePng(const std::string& path, int width, int height) {
  std::error_code error;
  const uintmax_t size = std::filesystem::file_size(path, error);
  if (error) return false;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  uint8_t head[PngHeadSize] = {}, tail[12] = {};
  bool read = size >= uintmax_t(SmallestPng) && std::fread(head, 1, sizeof head, file) == sizeof head;
  read = read && std::fseek(file, -12, SEEK_END) == 0 && std::fread(tail, 1, sizeof tail, file) == sizeof tail;
  std::fclose(file);
  return read && IsCompletePng(head, tail, int64_t(size), width, height);
}
