// Music playback with the shape of the five calls the demo needs: open the
// default device at 44100 Hz, set the master volume, load a file whole as a
// mono sample, take a channel for it, play the channel. SDL2_mixer underneath.
// Without a device or a file the handles stay empty and playing does nothing.
#pragma once
#include <string>

struct Sample;
struct Channel;

// Why a music file cannot be used, before a decoder sees it ("is a folder",
// "is empty", ...); empty when it may be one.
std::string MusicFileProblem(const char* path);

bool InitAudio();                 // default device, 44100 Hz
void SetMasterVolume(float volume);
Sample* LoadSample(const char* path);
Channel* SampleChannel(Sample* sample);
// Starts the channel `fromSeconds` into the sample (0: from the start).
void PlayChannel(Channel* channel, double fromSeconds);
// Stops it where it is; PlayChannel starts it again.
void StopChannel(Channel* channel);
// Where in the sample the sound the device plays now comes from, in seconds:
// the mixer's progress through the sample, moved on by the clock within the
// buffer it last mixed. Negative when the channel has not played yet (or
// there is no device).
double ChannelSeconds(Channel* channel);
// The demo keeps its music to the end; tests release what they load. A
// channel goes before its sample, and stops playing as it goes.
void FreeChannel(Channel* channel);
void FreeSample(Sample* sample);
