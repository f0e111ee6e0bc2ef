/*
 * Converts 20 ms frames of float samples to Opus packets and back, generates a sine tone, and
 * buffers decoded voice for playback. Encoder and decoder each own one Opus state for life; their
 * constructors throw on failure, while later failures come back as empty results. In the speaker,
 * Play fills a queue that TakeSamples drains, and OnFrame passes the level to the audio output.
 */
#include "platform/net/voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/engine/world.h"
#include "platform/net/protocol.h"

namespace net {
namespace {

// A remote voice that stops is silent after this long.
constexpr double kSilenceAfter = 0.1;

}  // namespace

VoiceEncoder::VoiceEncoder(int bitrate) {
  int error = 0;
  encoder_ = opus_encoder_create(kVoiceSampleRate, 1, OPUS_APPLICATION_VOIP, &error);
  if (error != OPUS_OK || !encoder_) throw std::runtime_error("cannot create the Opus encoder");
  opus_encoder_ctl(encoder_, OPUS_SET_BITRATE(bitrate));
}

VoiceEncoder::~VoiceEncoder() { opus_encoder_destroy(encoder_); }

std::string VoiceEncoder::Encode(std::span<const float> frame) {
  // Opus reads kVoiceFrameSamples samples whatever the span's size, so a shorter one would be read
  // past its end.
  if (frame.size() != static_cast<std::size_t>(kVoiceFrameSamples)) return {};
  std::string packet(wire::kMaxVoiceFrameBytes, '\0');
  int n = opus_encode_float(encoder_, frame.data(), kVoiceFrameSamples, reinterpret_cast<unsigned char*>(packet.data()),
                            static_cast<opus_int32>(packet.size()));
  if (n <= 0) return {};
  packet.resize(static_cast<std::size_t>(n));
  return packet;
}

VoiceDecoder::VoiceDecoder() {
  int error = 0;
  decoder_ = opus_decoder_create(kVoiceSampleRate, 1, &error);
  if (error != OPUS_OK || !decoder_) throw std::runtime_error("cannot create the Opus decoder");
}

VoiceDecoder::~VoiceDecoder() { opus_decoder_destroy(decoder_); }

std::vector<float> VoiceDecoder::Decode(std::string_view packet) {
  // Room for one 960-sample frame: a packet holding more fails to decode, and a 10 ms one returns
  // 480 samples.
  std::vector<float> frame(kVoiceFrameSamples);
  int n = opus_decode_float(decoder_, reinterpret_cast<const unsigned char*>(packet.data()),
                            static_cast<opus_int32>(packet.size()), frame.data(), kVoiceFrameSamples, 0);
  if (n <= 0) return {};
  frame.resize(static_cast<std::size_t>(n));
  return frame;
}

bool ToneCapture::Read(std::span<float> frame) {
  const double step = 2 * std::numbers::pi * frequency_ / kVoiceSampleRate;
  for (auto& s : frame) {
    s = amplitude_ * static_cast<float>(std::sin(phase_));
    // The phase carries over between calls, so consecutive frames join without a click; wrapping
    // it keeps it small and precise.
    phase_ = std::fmod(phase_ + step, 2 * std::numbers::pi);
  }
  return true;
}

void VoiceSpeaker::Play(std::span<const float> samples) {
  if (!IsRunning() || samples.empty()) return;
  double sum = 0;
  // Magnitudes are summed because signed samples cancel out: 0.5 and -0.5 give a level of 0.5, not
  // 0.
  for (float s : samples) sum += std::fabs(s);
  level_ = static_cast<float>(sum / static_cast<double>(samples.size()));
  last_frame_at_ = GetWorld().GetTime().real_time;
  ++frames_;
  // If nothing is taken, ten full frames fill the 9600-sample limit and an eleventh pushes out the
  // oldest 20 ms.
  queued_.insert(queued_.end(), samples.begin(), samples.end());
  while (queued_.size() > kMaxQueued) queued_.pop_front();
}

std::vector<float> VoiceSpeaker::TakeSamples(std::size_t max) {
  std::size_t n = std::min(max, queued_.size());
  std::vector<float> out(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(n));
  queued_.erase(queued_.begin(), queued_.begin() + static_cast<std::ptrdiff_t>(n));
  return out;
}

void VoiceSpeaker::OnFrame() {
  // A negative time means no frame has been played yet.
  if (last_frame_at_ >= 0 && GetWorld().GetTime().real_time - last_frame_at_ > kSilenceAfter) level_ = 0;
  GetWorld().GetAudio().SetOutputLevel(level_);
}

void VoiceSpeaker::OnDisable() {
  level_ = 0;
  queued_.clear();
  GetWorld().GetAudio().SetOutputLevel(0);
}

}  // namespace net
