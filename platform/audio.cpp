#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#ifndef _WIN32
#include <dlfcn.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

struct Sample {
  Mix_Chunk* chunk;
};

// Where the mixer has got to, written from its thread as it mixes each
// buffer of the channel.
struct MixProgress {
  std::mutex lock;
  bool started = false;
  Uint32 bufferFrame = 0;   // the sample's frame that starts the buffer last mixed
  Uint32 bufferFrames = 0;  // its length
  Uint32 bufferTicks = 0;   // when it was mixed
};

struct Channel {
  Mix_Chunk* chunk;
  Mix_Chunk tail;  // the part of the chunk played when starting later than 0
  MixProgress progress;
};

namespace {

constexpr int Frequency = 44100;
constexpr int MonoChannels = 1;
// The sound lags the picture by about one buffer: 1024 frames is 23 ms.
constexpr int BufferFrames = 1024;
bool deviceOpen = false;
// The channel whose progress the mixer counts (see NoteMixedBuffer): its
// effect outlives a play that ends or never starts, so it goes with the
// channel.
Channel* countedChannel = nullptr;

// ALSA's library prints its own diagnostics to stderr while SDL probes for a
// device; a machine without sound would see a dozen lines for one cause. SDL
// loads the same library, so silencing it here silences SDL's use of it.
// Windows' audio APIs print nothing.
#ifdef _WIN32
constexpr const char* NullDevice = "NUL";
void SilenceAlsaDiagnostics() {}
#else
constexpr const char* NullDevice = "/dev/null";

void IgnoreAlsaDiagnostic(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaDiagnostics() {
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  auto setHandler = reinterpret_cast<int (*)(ErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(IgnoreAlsaDiagnostic);
}
#endif

// The MP3 decoder prints its own warnings and notes to stderr for damaged
// or padded files, several lines for one cause, and offers no way to turn
// them off through the mixer. Standard error is pointed at the null device while a
// file decodes; the one line that matters is ours.
Mix_Chunk* DecodeQuietly(const char* path) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int null = open(NullDevice, O_WRONLY);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
  Mix_Chunk* chunk = Mix_LoadWAV(path);
  if (saved >= 0) {
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  return chunk;
}

void ReportSilence(const char* path, const std::string& problem) {
  std::fprintf(stderr, "beatmarch: the music \"%s\" %s; the demo runs silent\n", path, problem.c_str());
}

}  // namespace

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
  Mix_AllocateChannels(1);
  deviceOpen = true;
  return true;
}

void SetMasterVolume(float volume) {
  if (deviceOpen) Mix_MasterVolume(int(volume * MIX_MAX_VOLUME));
}

Sample* LoadSample(const char* path) {
  if (!deviceOpen) return nullptr;
  if (const std::string problem = MusicFileProblem(path); !problem.empty()) {
    ReportSilence(path, problem);
    return nullptr;
  }
  Mix_Chunk* chunk = DecodeQuietly(path);
  if (!chunk) {
    ReportSilence(path, "is not an MP3 the decoder can read");
    return nullptr;
  }
  return new Sample{chunk};
}

void FreeSample(Sample* sample) {
  if (!sample) return;
  Mix_FreeChunk(sample->chunk);
  delete sample;
}

void FreeChannel(Channel* channel) {
  if (!channel) return;
  // The mixer plays the channel's view of the sample from its own thread.
  if (Mix_GetChunk(0) == &channel->tail) Mix_HaltChannel(0);
  if (countedChannel == channel) {
    Mix_UnregisterAllEffects(0);
    countedChannel = nullptr;
  }
  delete channel;
}

Channel* SampleChannel(Sample* sample) {
  if (!sample) return nullptr;
  auto* channel = new Channel;
  channel->chunk = sample->chunk;
  channel->tail = *sample->chunk;
  return channel;
}

// The mixer calls this with each buffer of the channel, just before the
// device plays it.
void NoteMixedBuffer(int, void*, int bytes, void* data) {
  MixProgress& progress = static_cast<Channel*>(data)->progress;
  const Uint32 frames = Uint32(bytes) / (2 * MonoChannels);
  std::lock_guard<std::mutex> hold(progress.lock);
  if (progress.started) progress.bufferFrame += progress.bufferFrames;
  progress.started = true;
  progress.bufferFrames = frames;
  progress.bufferTicks = SDL_GetTicks();
}

void PlayChannel(Channel* channel, double fromSeconds) {
  if (!channel) return;
  // The device plays mono 16-bit frames; starting later plays a view of the
  // chunk from that frame on.
  const Uint32 frameBytes = 2 * MonoChannels;
  Uint32 skip = fromSeconds > 0 ? Uint32(fromSeconds * Frequency) * frameBytes : 0;
  if (skip > channel->chunk->alen) skip = channel->chunk->alen;
  channel->tail = *channel->chunk;
  channel->tail.abuf += skip;
  channel->tail.alen -= skip;
  // The progress counter goes on while the mixer channel is idle, so that it
  // counts the very first buffer.
  Mix_HaltChannel(0);
  Mix_UnregisterAllEffects(0);
  {
    std::lock_guard<std::mutex> hold(channel->progress.lock);
    channel->progress.started = false;
    channel->progress.bufferFrame = skip / frameBytes;
    channel->progress.bufferFrames = 0;
  }
  Mix_RegisterEffect(0, NoteMixedBuffer, nullptr, channel);
  countedChannel = channel;
  Mix_PlayChannel(0, &channel->tail, 0);
}

void StopChannel(Channel* channel) {
  if (channel && Mix_GetChunk(0) == &channel->tail) Mix_HaltChannel(0);
}

double ChannelSeconds(Channel* channel) {
  if (!channel) return -1;
  std::lock_guard<std::mutex> hold(channel->progress.lock);
  if (!channel->progress.started) return -1;
  const Uint32 sinceMixed = SDL_GetTicks() - channel->progress.bufferTicks;
  const double intoBuffer = std::min(double(sinceMixed) * 0.001, double(channel->progress.bufferFrames) / Frequency);
  return double(channel->progress.bufferFrame) / Frequency + intoBuffer;
}
