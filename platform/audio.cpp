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
// a FIFO put in the file's place after PathProblem looked at it would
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

uint32_t LittleEndian16(const Uint8* bytes) { return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8; }
uint32_t LittleEndian32(const Uint8* bytes) { return LittleEndian16(bytes) | LittleEndian16(bytes + 2) << 16; }

// Whether the bytes at `at` can be read whole into `bytes`.
bool ReadAt(SDL_RWops* file, int64_t at, Uint8* bytes, size_t count) {
  return SDL_RWseek(file, at, RW_SEEK_SET) == at && SDL_RWread(file, bytes, 1, count) == count;
}

// How far a recogniser got: not its format at all, its format, or its format
// with content the decoder has no code for.
enum class Match { No, Yes, Unplayable };

// An Ogg stream's first page, which must begin the stream and carry the
// Vorbis identification header as its first packet. Ogg also carries Opus,
// FLAC and video, which the player does not take.
Match MatchOggVorbis(SDL_RWops* file) {
  constexpr int PageHeaderBytes = 27, SegmentCountAt = 26;
  constexpr Uint8 BeginsStream = 0x02;
  Uint8 page[PageHeaderBytes];
  if (!ReadAt(file, 0, page, sizeof page) || std::memcmp(page, "OggS", 4) != 0 || page[4] != 0 ||
      !(page[5] & BeginsStream) || page[SegmentCountAt] == 0) {
    return Match::No;
  }
  // The lacing values give the packets' lengths; the identification header
  // is 30 bytes, so it fills the first at least that far.
  const int segments = page[SegmentCountAt];
  Uint8 lacing[255];
  if (!ReadAt(file, PageHeaderBytes, lacing, segments) || lacing[0] < 30) return Match::No;
  // Packet type 1, "vorbis", version 0, then the channels and the sample rate.
  Uint8 header[16];
  if (!ReadAt(file, PageHeaderBytes + segments, header, sizeof header) || std::memcmp(header, "\x01vorbis", 7) != 0) {
    return Match::No;
  }
  return LittleEndian32(header + 7) == 0 && header[11] != 0 && LittleEndian32(header + 12) != 0 ? Match::Yes
                                                                                                 : Match::No;
}

// "fLaC", at the start or after ID3v2 tags as with MP3, then its metadata
// blocks, each header saying its type, length and whether it is the last
// (the first is always the 34-byte STREAMINFO), skipped over without reading
// them, then the first audio frame's sync code. SDL_mixer 2.6's reader over
// libFLAC (its FLAC decoder on Linux) leaks the audio stream it makes from
// the STREAMINFO when the file then fails: a file damaged or cut short
// before its first frame is refused before the decoder sees it.
Match MatchFlac(SDL_RWops* file) {
  constexpr int MostBlocks = 256;
  constexpr Uint8 LastBlock = 0x80, StreamInfo = 0;
  constexpr uint32_t StreamInfoBytes = 34;
  int64_t at = AfterTags(file);
  Uint8 magic[4];
  if (at < 0 || !ReadAt(file, at, magic, sizeof magic) || std::memcmp(magic, "fLaC", 4) != 0) return Match::No;
  at += sizeof magic;
  for (int block = 0; block < MostBlocks; ++block) {
    Uint8 header[4];
    if (!ReadAt(file, at, header, sizeof header)) return Match::Unplayable;
    const uint32_t type = header[0] & 0x7F, bytes = uint32_t(header[1]) << 16 | uint32_t(header[2]) << 8 | header[3];
    if ((block == 0) != (type == StreamInfo) || (type == StreamInfo && bytes != StreamInfoBytes)) return Match::Unplayable;
    at += int64_t(sizeof header) + bytes;
    if (!(header[0] & LastBlock)) continue;
    // Fourteen sync bits, a reserved zero, then the blocking strategy.
    Uint8 frame[2];
    return ReadAt(file, at, frame, sizeof frame) && frame[0] == 0xFF && (frame[1] & 0xFE) == 0xF8 ? Match::Yes
                                                                                                  : Match::Unplayable;
  }
  return Match::Unplayable;
}

// The sample encodings and sizes SDL_mixer's WAV reader takes as music: PCM
// and float. It decodes A-law and mu-law too, telephony's formats, which are
// refused here with the rest.
bool PlayableWavSamples(uint32_t encoding, uint32_t bits) {
  constexpr uint32_t Pcm = 1, Float = 3;
  if (encoding == Pcm) return bits == 8 || bits == 16 || bits == 24 || bits == 32;
  if (encoding == Float) return bits == 32 || bits == 64;
  return false;
}

// RIFF....WAVE, then its chunks up to the format chunk, skipped over without
// reading them (the format chunk comes first in practice; a few others may
// stand before it).
Match MatchWav(SDL_RWops* file) {
  constexpr int64_t FirstChunk = 12;
  constexpr int MostChunksBeforeFormat = 16;
  Uint8 riff[FirstChunk];
  if (!ReadAt(file, 0, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return Match::No;
  }
  int64_t at = FirstChunk;
  for (int chunk = 0; chunk < MostChunksBeforeFormat; ++chunk) {
    Uint8 header[8];
    if (!ReadAt(file, at, header, sizeof header)) return Match::No;
    const uint32_t bytes = LittleEndian32(header + 4);
    if (std::memcmp(header, "fmt ", 4) != 0) {
      // Chunks are padded to an even length.
      at += int64_t(sizeof header) + bytes + (bytes & 1);
      continue;
    }
    // WAVE_FORMAT_EXTENSIBLE names the encoding in the first bytes of its
    // sub-format GUID, 24 bytes in; the reader wants the whole 40-byte form.
    constexpr uint32_t PlainBytes = 16, ExtensibleBytes = 40, Extensible = 0xFFFE;
    Uint8 format[ExtensibleBytes];
    if (bytes < PlainBytes || !ReadAt(file, at + int64_t(sizeof header), format, PlainBytes)) return Match::No;
    uint32_t encoding = LittleEndian16(format);
    if (encoding == Extensible) {
      if (bytes < ExtensibleBytes || !ReadAt(file, at + int64_t(sizeof header), format, ExtensibleBytes)) {
        return Match::Unplayable;
      }
      encoding = LittleEndian32(format + 24);
    }
    const uint32_t channels = LittleEndian16(format + 2), rate = LittleEndian32(format + 4);
    const uint32_t bits = LittleEndian16(format + 14);
    return channels != 0 && rate != 0 && PlayableWavSamples(encoding, bits) ? Match::Yes : Match::Unplayable;
  }
  return Match::No;
}

// What an MP3 file's first bytes hold: an MPEG audio frame header, at the
// start or right after its ID3v2 tags.
Match MatchMp3(SDL_RWops* file) {
  const int64_t at = AfterTags(file);
  Uint8 frame[4];
  return at >= 0 && ReadAt(file, at, frame, sizeof frame) && IsFrameHeader(frame) ? Match::Yes : Match::No;
}

// The formats the player takes, each known by its first bytes alone, so that
// a file of anything else is refused at once however large it is, and the
// decoder is told which one to open rather than left to guess.
struct MusicFormat {
  const char* name;        // as the lines below say it: "is not <name> the decoder can read"
  const char* unplayable;  // what is said when Match::Unplayable
  Mix_MusicType type;
  Match (*match)(SDL_RWops* file);
};

constexpr MusicFormat MusicFormats[] = {
    {"an MP3", nullptr, MUS_MP3, MatchMp3},
    {"an OGG Vorbis file", nullptr, MUS_OGG, MatchOggVorbis},
    {"a FLAC file", "is a FLAC file damaged before its first audio frame", MUS_FLAC, MatchFlac},
    {"a WAV file", "is a WAV file whose samples the decoder cannot read (it takes 8 to 32-bit PCM and 32 or 64-bit float)",
     MUS_WAV, MatchWav},
};

const char* const NotMusic = "is not MP3, OGG Vorbis, FLAC or WAV music";

// The format of the open file, or null with `problem` saying why it has
// none the player takes.
const MusicFormat* FormatOf(SDL_RWops* file, std::string& problem) {
  for (const MusicFormat& format : MusicFormats) {
    const Match match = format.match(file);
    if (match == Match::Yes) return &format;
    if (match == Match::Unplayable) {
      problem = format.unplayable;
      return nullptr;
    }
  }
  problem = NotMusic;
  return nullptr;
}

// Why the path cannot be music, from what stat says of it alone.
std::string PathProblem(const char* path) {
  struct stat status = {};
  if (stat(path, &status) != 0) return std::string("cannot be opened (") + std::strerror(errno) + ")";
  if (S_ISDIR(status.st_mode)) return "is a folder";
  if (!S_ISREG(status.st_mode)) return "is not a file";
  if (access(path, R_OK) != 0) return std::string("cannot be read (") + std::strerror(errno) + ")";
  if (status.st_size == 0) return "is empty";
  return "";
}

// The file opened and recognised, read from its start; null with `problem`
// saying why not.
SDL_RWops* OpenMusic(const char* path, const MusicFormat*& format, std::string& problem) {
  problem = PathProblem(path);
  SDL_RWops* file = problem.empty() ? OpenMusicFile(path, problem) : nullptr;
  if (!file) return nullptr;
  format = FormatOf(file, problem);
  if (format && SDL_RWseek(file, 0, RW_SEEK_SET) == 0) return file;
  if (format) problem = std::string("is not ") + format->name + " the decoder can read";
  SDL_RWclose(file);
  return nullptr;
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
  const MusicFormat* format = nullptr;
  std::string problem;
  SDL_RWops* file = OpenMusic(path, format, problem);
  if (file) SDL_RWclose(file);
  return problem;
}

bool InitAudio() {
  SilenceAlsaDiagnostics();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
      Mix_OpenAudioDevice(Frequency, AUDIO_S16SYS, MonoChannels, BufferFrames, nullptr, 0) != 0) {
    std::fprintf(stderr, "beatmarch: no audio device (%s); the demo runs silent\n", SDL_GetError());
    return false;
  }
  // WAV needs no flag: its reader is SDL_mixer's own.
  Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG | MIX_INIT_FLAC);
  deviceOpen = true;
  return true;
}

void SetMasterVolume(float volume) {
  if (deviceOpen) Mix_VolumeMusic(int(volume * MIX_MAX_VOLUME));
}

Sample* LoadSample(const char* path) {
  if (!deviceOpen) return nullptr;
  const MusicFormat* format = nullptr;
  std::string problem;
  SDL_RWops* file = OpenMusic(path, format, problem);
  if (!file) {
    ReportSilence(path, problem);
    return nullptr;
  }
  // The music keeps the file open and reads it as it plays.
  Mix_Music* music = Mix_LoadMUSType_RW(file, format->type, SDL_TRUE);
  if (!music) {
    ReportSilence(path, std::string("is not ") + format->name + " the decoder can read");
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
