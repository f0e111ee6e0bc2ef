#pragma once
// Voice chat: Opus at 48 kHz mono in 20 ms frames, a capture source (a
// synthetic tone where there is no microphone: headless and in tests), and
// the speaker component that plays a remote player's voice.

#include <opus/opus.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/presentation.h"

namespace net {

inline constexpr int kVoiceSampleRate = 48000;
static_assert(kVoiceSampleRate == engine::AudioStream::kSampleRate, "voice plays at the streams' rate");
inline constexpr int kVoiceFrameSamples = kVoiceSampleRate / 50;  // 20 ms
inline constexpr double kVoiceFrameSeconds = 0.02;

class VoiceEncoder {
 public:
  explicit VoiceEncoder(int bitrate = 24000);
  ~VoiceEncoder();
  VoiceEncoder(const VoiceEncoder&) = delete;
  VoiceEncoder& operator=(const VoiceEncoder&) = delete;
  // One packet for one frame of kVoiceFrameSamples samples in [-1, 1]; empty on failure.
  std::string Encode(std::span<const float> frame);

 private:
  OpusEncoder* encoder_ = nullptr;
};

class VoiceDecoder {
 public:
  VoiceDecoder();
  ~VoiceDecoder();
  VoiceDecoder(const VoiceDecoder&) = delete;
  VoiceDecoder& operator=(const VoiceDecoder&) = delete;
  // The frame of one packet (empty when the packet is not Opus).
  std::vector<float> Decode(std::string_view packet);
  // The running number of the newest frame played (its sender's count).
  std::uint32_t last_sequence = 0;

 private:
  OpusDecoder* decoder_ = nullptr;
};

// Where the recorder's samples come from.
class VoiceCapture {
 public:
  virtual ~VoiceCapture() = default;
  // Fills one frame; false when nothing was captured.
  virtual bool Read(std::span<float> frame) = 0;
};

// A steady sine tone: the capture device of headless runs and tests.
class ToneCapture final : public VoiceCapture {
 public:
  explicit ToneCapture(float frequency = 440, float amplitude = 0.3f) : frequency_(frequency), amplitude_(amplitude) {}
  bool Read(std::span<float> frame) override;

 private:
  float frequency_, amplitude_;
  double phase_ = 0;
};

// Plays the voice of the remote player whose object it sits on (its
// "Speaker" child). While disabled it drops what arrives. Its level, the
// mean magnitude of the latest frame, reaches the world's audio output while
// voice arrives and falls to silence 100 ms after the last frame.
class VoiceSpeaker : public engine::AudioStream {
 public:
  // Most samples kept for an audio back end to take (200 ms); older ones go first.
  static constexpr std::size_t kMaxQueued = kVoiceSampleRate / 5;

  void Play(std::span<const float> samples);
  // Takes up to `max` of the decoded samples not yet played, oldest first
  // (the window's audio output mixes them into what it plays).
  std::vector<float> TakeSamples(std::size_t max) override;
  float Level() const { return level_; }
  std::size_t FramesPlayed() const { return frames_; }
  void OnFrame() override;
  void OnDisable() override;

 private:
  float level_ = 0;
  double last_frame_at_ = -1;
  std::deque<float> queued_;
  std::size_t frames_ = 0;
};

}  // namespace net
