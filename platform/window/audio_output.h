#pragma once
// The window's sound: the world's playing AudioSources mixed into the SDL
// audio device at their own volume times their mixer's "volume" (decibels):
// looping sources are the music and go through the "Music" mixer, the others
// through the "Effects" mixer. Clips are WAV files named after the source's
// clip in the audio folder. Streams (voices from the network) are mixed in
// through the "Effects" mixer as their samples arrive. After each output
// block the spectrum of what was played (an FFT of the block) is handed to
// the world's Audio. No audio device means silence, never an error.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/presentation.h"
#include "platform/engine/world.h"

namespace window {

// Gain for a level in decibels (-80 dB and below is silence).
float DecibelsToGain(float decibels);

// Magnitudes of the first half of the spectrum of `block` (its length a power of two).
std::vector<float> BlockSpectrum(const std::vector<float>& block);

class AudioOutput {
 public:
  explicit AudioOutput(std::function<void(const std::string&)> log) : log_(std::move(log)) {}
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default device; false (logged) when there is none.
  bool Open(const std::filesystem::path& folder);
  bool IsOpen() const { return device_ != 0; }
  // Follows the world's sources (main thread, once a frame).
  void Update(engine::World& world);
  // Voices playing now (tests).
  std::size_t Voices() const;

 private:
  struct Clip {
    std::vector<float> samples;  // mono at the device's rate
  };
  struct Voice {
    engine::ComponentId source;
    std::shared_ptr<const Clip> clip;
    std::size_t position = 0;
    bool loop = false;
    float gain = 1;
  };
  static void Callback(void* self, std::uint8_t* stream, int length);
  void Mix(float* out, int frames);
  std::shared_ptr<const Clip> Load(const std::string& name);
  // Adds a stream's new samples to `mixed`, at the device's rate and `gain`.
  void AddStreamed(engine::AudioStream& stream, float gain, std::vector<float>& mixed);

  std::function<void(const std::string&)> log_;
  std::filesystem::path folder_;
  std::uint32_t device_ = 0;
  int rate_ = 48000, channels_ = 2;
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;  // under mutex_
  std::vector<float> last_block_;  // under mutex_: the mono mix of the last block
  std::uint64_t blocks_mixed_ = 0;       // under mutex_: blocks played so far
  std::uint64_t spectrum_of_block_ = 0;  // under mutex_: the block the world's spectrum was taken of
  std::deque<float> streamed_;     // under mutex_: the streams' samples not yet played, at the device's rate
  std::map<std::string, std::shared_ptr<const Clip>> clips_;
  std::set<std::string> missing_;
  std::map<engine::ComponentId, int> plays_seen_;
};

}  // namespace window
