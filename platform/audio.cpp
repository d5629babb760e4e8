#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

struct Sample {
  Mix_Chunk* chunk;
};

struct Channel {
  Mix_Chunk* chunk;
  Mix_Chunk tail;  // the part of the chunk played when starting later than 0
};

namespace {

constexpr int Frequency = 44100;
constexpr int MonoChannels = 1;
// The sound lags the picture by about one buffer: 1024 frames is 23 ms.
constexpr int BufferFrames = 1024;
bool deviceOpen = false;

// ALSA's library prints its own diagnostics to stderr while SDL probes for a
// device; a machine without sound would see a dozen lines for one cause. SDL
// loads the same library, so silencing it here silences SDL's use of it.
void IgnoreAlsaDiagnostic(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaDiagnostics() {
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  void* alsa = dlopen("libasound.so.2", RTLD_LAZY);
  if (!alsa) return;
  auto setHandler = reinterpret_cast<int (*)(ErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
  if (setHandler) setHandler(IgnoreAlsaDiagnostic);
}

}  // namespace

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
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    std::fprintf(stderr, "beatmarch: cannot open the music \"%s\" (%s); the demo runs silent\n", path,
                 std::strerror(errno));
    return nullptr;
  }
  std::fclose(file);
  Mix_Chunk* chunk = Mix_LoadWAV(path);
  if (!chunk) {
    std::fprintf(stderr, "beatmarch: cannot decode the music \"%s\" (%s); the demo runs silent\n", path,
                 Mix_GetError());
    return nullptr;
  }
  return new Sample{chunk};
}

Channel* SampleChannel(Sample* sample) {
  if (!sample) return nullptr;
  return new Channel{sample->chunk, *sample->chunk};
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
  Mix_PlayChannel(0, &channel->tail, 0);
}
