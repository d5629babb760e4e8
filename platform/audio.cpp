#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#ifndef _WIN32
#include <dlfcn.h>
#include <mpg123.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

struct Sample {
  Mix_Music* music;
};

// Where the mixer has got to, written from its thread as it mixes each
// buffer while the channel's music plays.
struct MixProgress {
  std::mutex lock;
  bool awaited = false;  // PlayChannel started the music; StopChannel has not stopped it
  bool started = false;
  bool ended = false;
  uint64_t bufferFrame = 0;  // the sample's frame that starts the buffer last mixed
  Uint32 bufferFrames = 0;   // its length
  Uint32 bufferTicks = 0;    // when it was mixed
};

struct Channel {
  Mix_Music* music;
  MixProgress progress;
};

namespace {

constexpr int Frequency = 44100;
constexpr int MonoChannels = 1;
// The sound lags the picture by about one buffer: 1024 frames is 23 ms.
constexpr int BufferFrames = 1024;
bool deviceOpen = false;
// The channel whose progress the mixer counts (see NoteMixedBuffer): the
// mixer plays one music at a time, and the counter goes with the channel.
Channel* countedChannel = nullptr;

// ALSA's library prints its own diagnostics to stderr while SDL probes for a
// device; a machine without sound would see a dozen lines for one cause. SDL
// loads the same library, so silencing it here silences SDL's use of it.
// Windows' audio APIs print nothing.
#ifdef _WIN32
void SilenceAlsaDiagnostics() {}
#else
void IgnoreAlsaDiagnostic(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaDiagnostics() {
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  auto setHandler = reinterpret_cast<int (*)(ErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(IgnoreAlsaDiagnostic);
}
#endif

void ReportSilence(const char* path, const std::string& problem) {
  std::fprintf(stderr, "beatmarch: the music \"%s\" %s; the demo runs silent\n", path, problem.c_str());
}

// The file opened for reading, or null with `problem` saying why. On POSIX
// a FIFO put in the file's place after MusicFileProblem looked at it would
// block a plain open until a writer came: the open does not wait, and what
// it opened is kept only when it is a regular file.
SDL_RWops* OpenMusicFile(const char* path, std::string& problem) {
#ifdef _WIN32
  SDL_RWops* file = SDL_RWFromFile(path, "rb");
  if (!file) problem = std::string("cannot be opened (") + SDL_GetError() + ")";
  return file;
#else
  const int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) {
    problem = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return nullptr;
  }
  struct stat status = {};
  std::FILE* stream = nullptr;
  if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) stream = fdopen(descriptor, "rb");
  if (!stream) {
    close(descriptor);
    problem = "is not a file";
    return nullptr;
  }
  SDL_RWops* file = SDL_RWFromFP(stream, SDL_TRUE);
  if (!file) {
    std::fclose(stream);
    problem = std::string("cannot be opened (") + SDL_GetError() + ")";
  }
  return file;
#endif
}

// An MPEG audio frame header: eleven sync bits, then a version, layer, bit
// rate and sample rate that are none of the reserved values.
bool IsFrameHeader(const Uint8* bytes) {
  if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return false;
  const int version = (bytes[1] >> 3) & 3, layer = (bytes[1] >> 1) & 3;
  const int bitRate = bytes[2] >> 4, sampleRate = (bytes[2] >> 2) & 3;
  return version != 1 && layer != 0 && bitRate != 15 && sampleRate != 3;
}

constexpr int Id3HeaderBytes = 10;

// The bytes an ID3v2 tag at the file's start takes, its header and footer
// included, or 0 when the header is not one.
int64_t Id3TagBytes(const Uint8* header) {
  if (std::memcmp(header, "ID3", 3) != 0 || header[3] == 0xFF || header[4] == 0xFF) return 0;
  // The size leaves each byte's top bit clear, so that no tag looks like a
  // frame's sync bits.
  int64_t size = 0;
  for (int i = 6; i < Id3HeaderBytes; ++i) {
    if (header[i] & 0x80) return 0;
    size = size << 7 | header[i];
  }
  const bool footer = header[5] & 0x10;
  return Id3HeaderBytes + size + (footer ? Id3HeaderBytes : 0);
}

// Taggers may write more than one ID3v2 tag, and pad the last with zeros
// past the size it states; decoders skip both.
constexpr int MostTags = 4;
constexpr int64_t MostPaddingBytes = 64 * 1024;

// The offset of the first byte after the ID3v2 tags at the file's start and
// the zeros that pad them, or -1 when the file ends or is unreadable first.
int64_t AfterTags(SDL_RWops* file) {
  int64_t at = 0;
  for (int tags = 0; tags < MostTags; ++tags) {
    Uint8 header[Id3HeaderBytes];
    if (SDL_RWseek(file, at, RW_SEEK_SET) != at || SDL_RWread(file, header, 1, sizeof header) != sizeof header) {
      return -1;
    }
    const int64_t tagBytes = Id3TagBytes(header);
    if (tagBytes == 0) break;
    at += tagBytes;
  }
  if (at == 0) return 0;
  if (SDL_RWseek(file, at, RW_SEEK_SET) != at) return -1;
  for (int64_t skipped = 0; skipped < MostPaddingBytes; ++skipped, ++at) {
    Uint8 byte = 0;
    if (SDL_RWread(file, &byte, 1, 1) != 1) return -1;
    if (byte != 0) break;
  }
  return at;
}

// What an MP3 file's first bytes hold: an MPEG audio frame header, at the
// start or right after its ID3v2 tags. Reads those bytes only, so that a
// file of anything else is refused at once, however large.
bool StartsLikeMp3(SDL_RWops* file) {
  const int64_t at = AfterTags(file);
  Uint8 frame[4];
  return at >= 0 && SDL_RWseek(file, at, RW_SEEK_SET) == at && SDL_RWread(file, frame, 1, sizeof frame) == sizeof frame &&
         IsFrameHeader(frame);
}

// The mixer calls this after it mixes each buffer, just before the device
// plays it. A buffer counts while the channel's music plays; a buffer it
// ends in does not, and ends the channel.
void NoteMixedBuffer(void* data, Uint8*, int bytes) {
  const bool musicPlays = Mix_PlayingMusic();
  MixProgress& progress = static_cast<Channel*>(data)->progress;
  std::lock_guard<std::mutex> hold(progress.lock);
  if (!musicPlays) {
    if (progress.awaited) progress.ended = true;
    progress.awaited = false;
    return;
  }
  if (progress.started) progress.bufferFrame += progress.bufferFrames;
  progress.started = true;
  progress.bufferFrames = Uint32(bytes) / (2 * MonoChannels);
  progress.bufferTicks = SDL_GetTicks();
}

}  // namespace

#ifndef _WIN32
// libmpg123, SDL_mixer's MP3 decoder on Linux, prints its own notes,
// warnings and errors to stderr for a damaged or padded file, several lines
// for one cause, and mostly while it decodes on the mixer's thread during
// playback; SDL_mixer does not ask it to be quiet. Its handles are made by
// this function, which the program's own definition stands in for: the real
// one, then the handle's quiet flag. Our one line about a file that will not
// do stays, and so does everything else on stderr.
extern "C" mpg123_handle* mpg123_new(const char* decoder, int* error) {
  using NewHandle = mpg123_handle* (*)(const char*, int*);
  static const auto library = reinterpret_cast<NewHandle>(dlsym(RTLD_NEXT, "mpg123_new"));
  if (!library) {
    if (error) *error = MPG123_ERR;
    return nullptr;
  }
  mpg123_handle* handle = library(decoder, error);
  if (handle) mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  return handle;
}
#endif

std::string MusicFileProblem(const char* path) {
  struct stat status = {};
  if (stat(path, &status) != 0) return std::string("cannot be opened (") + std::strerror(errno) + ")";
  if (S_ISDIR(status.st_mode)) return "is a folder";
  if (!S_ISREG(status.st_mode)) return "is not a file";
  if (access(path, R_OK) != 0) return std::string("cannot be read (") + std::strerror(errno) + ")";
  if (status.st_size == 0) return "is empty";
  return "";
}

bool InitAudio() {
  SilenceAlsaDiagnostics();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
      Mix_OpenAudioDevice(Frequency, AUDIO_S16SYS, MonoChannels, BufferFrames, nullptr, 0) != 0) {
    std::fprintf(stderr, "beatmarch: no audio device (%s); the demo runs silent\n", SDL_GetError());
    return false;
  }
  Mix_Init(MIX_INIT_MP3);
  deviceOpen = true;
  return true;
}

void SetMasterVolume(float volume) {
  if (deviceOpen) Mix_VolumeMusic(int(volume * MIX_MAX_VOLUME));
}

Sample* LoadSample(const char* path) {
  if (!deviceOpen) return nullptr;
  std::string problem = MusicFileProblem(path);
  SDL_RWops* file = problem.empty() ? OpenMusicFile(path, problem) : nullptr;
  if (!file) {
    ReportSilence(path, problem);
    return nullptr;
  }
  const char* const unreadable = "is not an MP3 the decoder can read";
  if (!StartsLikeMp3(file) || SDL_RWseek(file, 0, RW_SEEK_SET) != 0) {
    SDL_RWclose(file);
    ReportSilence(path, unreadable);
    return nullptr;
  }
  // The music keeps the file open and reads it as it plays.
  Mix_Music* music = Mix_LoadMUSType_RW(file, MUS_MP3, SDL_TRUE);
  if (!music) {
    ReportSilence(path, unreadable);
    return nullptr;
  }
  return new Sample{music};
}

void FreeSample(Sample* sample) {
  if (!sample) return;
  Mix_FreeMusic(sample->music);
  delete sample;
}

void FreeChannel(Channel* channel) {
  if (!channel) return;
  if (countedChannel == channel) {
    // Once the post-mix callback is replaced, the mixer's thread holds no
    // pointer to the channel.
    Mix_HaltMusic();
    Mix_SetPostMix(nullptr, nullptr);
    countedChannel = nullptr;
  }
  delete channel;
}

Channel* SampleChannel(Sample* sample) {
  if (!sample) return nullptr;
  return new Channel{sample->music, {}};
}

void PlayChannel(Channel* channel, double fromSeconds) {
  if (!channel) return;
  const double from = std::max(fromSeconds, 0.0);
  Mix_HaltMusic();
  Mix_SetPostMix(NoteMixedBuffer, channel);
  countedChannel = channel;
  {
    std::lock_guard<std::mutex> hold(channel->progress.lock);
    channel->progress.awaited = false;
    channel->progress.started = false;
    channel->progress.ended = false;
    channel->progress.bufferFrame = uint64_t(from * Frequency);
    channel->progress.bufferFrames = 0;
  }
  // Starts at the position in one step, so that no buffer from the start is
  // mixed first. The channel awaits its music only once that plays, so that
  // the mixer cannot take the moment before for an end; a music that cannot
  // start there (past its end) has ended already.
  const bool plays = Mix_FadeInMusicPos(channel->music, 1, 0, from) == 0;
  std::lock_guard<std::mutex> hold(channel->progress.lock);
  channel->progress.awaited = plays;
  channel->progress.ended = !plays;
}

void StopChannel(Channel* channel) {
  if (!channel || countedChannel != channel) return;
  {
    std::lock_guard<std::mutex> hold(channel->progress.lock);
    channel->progress.awaited = false;
  }
  Mix_HaltMusic();
}

double ChannelSeconds(Channel* channel) {
  if (!channel) return -1;
  std::lock_guard<std::mutex> hold(channel->progress.lock);
  if (!channel->progress.started) return -1;
  const Uint32 sinceMixed = SDL_GetTicks() - channel->progress.bufferTicks;
  const double intoBuffer = std::min(double(sinceMixed) * 0.001, double(channel->progress.bufferFrames) / Frequency);
  return double(channel->progress.bufferFrame) / Frequency + intoBuffer;
}

bool ChannelEnded(Channel* channel) {
  if (!channel) return false;
  std::lock_guard<std::mutex> hold(channel->progress.lock);
  return channel->progress.ended;
}
