/*
 * Turns the device's audio spectrum into one loudness number and hands it to the match controller.
 * Frames count a timer down; when it runs out, the spectrum is read into the buffer, averaged and
 * scaled. The timer starts at 0, so the first frame already samples.
 */
#include "game/online/OnlineVoice.h"

#include <algorithm>
#include <cmath>

#include "game/online/OnlineOpritions.h"
#include "game/online/PlayerRPC.h"
#include "platform/engine/world.h"

namespace {
// The spectrum means from the quietest to the loudest voice map onto 0 .. 1.
constexpr float kSilence = 5.004575e-08f;
constexpr float kRange = 0.0064583453f;
}  // namespace

void OnlineVoice::OnFirstFrame() {
  if (!this_AudioSource) this_AudioSource = Object().GetComponent<engine::AudioSource>();
  audioValues_floatArray.assign(static_cast<std::size_t>(std::max(sampleCount_int, 1)), 0.0f);
}

void OnlineVoice::OnFrame() {
  checkDelayTimer_float -= static_cast<float>(GetTime().DeltaTime());
  if (checkDelayTimer_float > 0) return;
  checkDelayTimer_float = checkDelayDuration_float;
  audioValues_floatArray = GetWorld().GetAudio().Spectrum(audioValues_floatArray.size());
  float sum = 0;
  for (float v : audioValues_floatArray) sum += std::fabs(v);
  audioValue_float = sum / static_cast<float>(std::max(sampleCount_int, 1));
  // A mean of 0.00323 gives about 0.5. VoiceVolum keeps the unclamped value.
  VoiceVolum = (audioValue_float - kSilence) / kRange;
  if (_rpc && _rpc->OnlineUser) _rpc->OnlineUser->_anemy_voice_range = std::clamp(VoiceVolum, 0.0f, 1.0f);
}
