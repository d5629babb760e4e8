// Music playback with the shape of the calls the demo needs: open the
// default device at 44100 Hz, set the volume, open a file as a sample, take a
// channel for it, play the channel from a second, ask where it plays. The
// sample is streamed: SDL2_mixer's music decodes it a buffer at a time while
// it plays, so a long file costs no more memory than a short one. The music
// is MP3, OGG Vorbis, FLAC or WAV (PCM or float samples), known by its first
// bytes alone: a file of anything else is refused before any decoder sees
// it, and the decoder is told the format those bytes name. Without a device
// or a file the handles stay empty and playing does nothing. One channel
// plays at a time.
#pragma once
#include <string>

struct Sample;
struct Channel;

// Why a music file cannot be used ("is a folder", "is empty", "is not MP3,
// OGG Vorbis, FLAC or WAV music", ...), from what the file system says of it
// and its first bytes; empty when it may be one. No decoder reads it.
std::string MusicFileProblem(const char* path);

bool InitAudio();                 // default device, 44100 Hz
void SetMasterVolume(float volume);
// The file opened for streaming; null, after one line on stderr, when it is
// not music of those formats that the decoder can read.
Sample* LoadSample(const char* path);
Channel* SampleChannel(Sample* sample);
// Starts the channel `fromSeconds` into the sample (0: from the start).
void PlayChannel(Channel* channel, double fromSeconds);
// Stops it where it is; PlayChannel starts it again.
void StopChannel(Channel* channel);
// Where in the sample the sound the device plays now comes from, in seconds:
// the mixer's progress through the sample, moved on by the clock within the
// buffer it last mixed. Negative when the channel has not played yet (or
// there is no device). Held where it was once the channel stops or ends.
double ChannelSeconds(Channel* channel);
// True once the channel has stopped by itself since PlayChannel: it played
// to the sample's end, or started past it. StopChannel does not count.
bool ChannelEnded(Channel* channel);
// The demo keeps its music to the end; tests release what they load. A
// channel goes before its sample, and stops playing as it goes.
void FreeChannel(Channel* channel);
void FreeSample(Sample* sample);
