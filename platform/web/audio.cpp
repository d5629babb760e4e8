// The browser's side of platform/audio.h: the music is an <audio> element
// fetched beside the page, its path taken as an address relative to the
// page's. The browser decodes and plays it; a file that is missing or
// unreadable leaves the demo silent, with one line in the console.
#include "platform/audio.h"

#include <emscripten.h>

struct Sample {
  int element;  // index into the page's list of music elements
};
struct Channel {
  int element;
};

namespace {

float masterVolume = 1.0f;

// The start screen says that no sound comes.
EM_JS(void, SayPlaysSilent, (), {
  const sound = document.getElementById('sound');
  if (sound) sound.textContent = 'full screen, silent (no music)';
});

// The element is kept by the page in Module.beatmarchMusic[index].
EM_JS(int, CreateMusicElement, (const char* path, float volume), {
  const name = UTF8ToString(path);
  // Each part escaped: a "#" or "?" in a file name is no part of an address.
  const music = new Audio(name.split('/').map(encodeURIComponent).join('/'));
  music.preload = 'auto';
  music.volume = volume;
  let reported = false;
  const report = (cause) => {
    if (reported) return;
    reported = true;
    console.warn('beatmarch: the music file ' + name + ' ' + cause + '; the demo plays silent');
    // The start screen promised sound: it says what will be instead.
    const sound = document.getElementById('sound');
    if (sound) sound.textContent = 'full screen, silent (no music)';
  };
  music.addEventListener('error', () => report('could not be loaded'));
  music.beatmarchReport = report;
  Module.beatmarchMusic = Module.beatmarchMusic || [];
  Module.beatmarchMusic.push(music);
  return Module.beatmarchMusic.length - 1;
});

EM_JS(void, PlayMusicElement, (int index, double fromSeconds), {
  const music = Module.beatmarchMusic[index];
  if (!music || music.error) return;
  music.currentTime = fromSeconds;
  const playing = music.play();
  if (playing) playing.catch((e) => music.beatmarchReport('could not be played (' + e.message + ')'));
});

EM_JS(void, StopMusicElement, (int index), {
  const music = Module.beatmarchMusic[index];
  if (music) music.pause();
});

}  // namespace

bool InitAudio() { return true; }

void SetMasterVolume(float volume) { masterVolume = volume; }

Sample* LoadSample(const char* path) {
  // A production without music plays silent, as it was made to.
  if (!*path) {
    SayPlaysSilent();
    return nullptr;
  }
  return new Sample{CreateMusicElement(path, masterVolume)};
}

Channel* SampleChannel(Sample* sample) { return sample ? new Channel{sample->element} : nullptr; }

void PlayChannel(Channel* channel, double fromSeconds) {
  if (channel) PlayMusicElement(channel->element, fromSeconds);
}

void StopChannel(Channel* channel) {
  if (channel) StopMusicElement(channel->element);
}

// The page's element does not say which sample the device plays: the
// beats follow the clock.
double ChannelSeconds(Channel*) { return -1; }

bool ChannelEnded(Channel*) { return false; }

void FreeChannel(Channel* channel) {
  if (!channel) return;
  StopMusicElement(channel->element);
  delete channel;
}

void FreeSample(Sample* sample) { delete sample; }
