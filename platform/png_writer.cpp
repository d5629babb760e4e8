#include "platform/png_writer.h"

#include <png.h>

#include <cerrno>
#include <cstring>

#include "platform/output_file.h"

namespace {

// What libpng and our stream callbacks know about a failure: libpng's own
// message, unless a system call gave a better cause.
struct PngSink {
  std::FILE* file;
  std::string cause;
};

void WriteBytes(png_structp png, png_bytep data, size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, sink->file) != length) {
    sink->cause = std::strerror(errno);
    png_error(png, "write failed");
  }
}

void FlushBytes(png_structp png) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (std::fflush(sink->file) != 0) {
    sink->cause = std::strerror(errno);
    png_error(png, "write failed");
  }
}

// libpng would print to stderr and carry on; the caller reports the one cause.
void KeepError(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (sink->cause.empty()) sink->cause = message;
  png_longjmp(png, 1);
}
void IgnoreWarning(png_structp, png_const_charp) {}

bool EncodePng(std::FILE* file, const std::vector<uint8_t>& rgba, int width, int height, PngEffort effort,
               std::string& cause) {
  PngSink sink{file, ""};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, KeepError, IgnoreWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    cause = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    cause = sink.cause;
    return false;
  }
  png_set_write_fn(png, &sink, WriteBytes, FlushBytes);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (effort == PngEffort::Fast) {
    // Several times faster to encode than the defaults, the file about a
    // third larger: for long runs of frames that a video is made from.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  }
  png_write_info(png, info);
  png_set_filler(png, 0, PNG_FILLER_AFTER);  // drop the alpha byte of every pixel
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * width * 4]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height, std::string& error,
              PngEffort effort) {
  return WriteFileWhole(
      path, [&](std::FILE* file, std::string& cause) { return EncodePng(file, rgba, width, height, effort, cause); },
      error);
}
