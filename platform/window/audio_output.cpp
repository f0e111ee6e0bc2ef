/*
 * Two threads meet here: Update, once a frame, turns the state of the world's sources and streams
 * into voices and queued samples, and SDL's audio thread enters through Callback, which has Mix
 * render them into the device buffer. Both hold mutex_ while they touch the voices, the stream
 * queue and the last block; clip loading and the FFT stay outside it, so the audio thread waits
 * less. The spectrum goes the other way: Mix leaves a block behind and Update analyses it when it
 * next runs.
 */
#include "platform/window/audio_output.h"

#include <SDL2/SDL.h>
#include <alsa/error.h>
#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>

namespace window {

// 0 dB gives 1, -20 dB gives 0.1, and levels above 24 dB are held at about 15.8. NaN and both
// infinities give silence.
float DecibelsToGain(float decibels) {
  if (!std::isfinite(decibels) || decibels <= -80) return 0;
  return std::pow(10.0f, std::min(decibels, 24.0f) / 20.0f);
}

std::vector<float> BlockSpectrum(const std::vector<float>& block) {
  const int n = static_cast<int>(block.size());
  // n & (n - 1) clears the lowest set bit, so only a power of two leaves zero: 1024 & 1023 is 0,
  // 1000 & 999 is 992.
  if (n < 2 || (n & (n - 1)) != 0) return {};
  kiss_fftr_cfg cfg = kiss_fftr_alloc(n, 0, nullptr, nullptr);
  if (!cfg) return {};
  // A real FFT of n samples writes n / 2 + 1 bins, so the last one needs room although the result
  // leaves it out. The factor 2 / n below brings a full-scale sine centred on a bin to about 1.
  std::vector<kiss_fft_cpx> bins(static_cast<std::size_t>(n / 2 + 1));
  kiss_fftr(cfg, block.data(), bins.data());
  kiss_fftr_free(cfg);
  std::vector<float> magnitudes(static_cast<std::size_t>(n / 2));
  for (std::size_t i = 0; i < magnitudes.size(); ++i)
    magnitudes[i] = std::sqrt(bins[i].r * bins[i].r + bins[i].i * bins[i].i) * 2.0f / static_cast<float>(n);
  return magnitudes;
}

namespace {

// libasound prints every failed probe of a sound card to stderr itself; SDL
// tries it while looking for a device, so a machine without a card would show
// a player several lines of ALSA's. What failed reaches the log through
// SDL's error instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

AudioOutput::~AudioOutput() {
  // Closing the device ends the callbacks, so it must happen before the members Mix uses are
  // destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
  if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioOutput::Open(const std::filesystem::path& folder) {
  folder_ = folder;
  snd_lib_error_set_handler(&QuietAlsa);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log_(std::string("window: no sound: ") + SDL_GetError());
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    log_(std::string("window: no sound device: ") + SDL_GetError());
    return false;
  }
  // SDL opens a device paused. Rate and channel count are stored before it is started because
  // Callback divides by channels_ without the lock.
  rate_ = have.freq;
  channels_ = have.channels;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

std::shared_ptr<const AudioOutput::Clip> AudioOutput::Load(const std::string& name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  // A name that failed once is neither looked for nor logged again.
  if (missing_.count(name)) return nullptr;
  // Clip names come from the game's own scenes; still, only plain names are looked up.
  bool plain = !name.empty() && name.find('/') == std::string::npos && name.find("..") == std::string::npos;
  std::filesystem::path path = folder_ / (name + ".wav");
  SDL_AudioSpec spec{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!plain || !SDL_LoadWAV(path.c_str(), &spec, &data, &length)) {
    log_("window: sound \"" + name + "\" not found at " + path.string() + "; it stays silent");
    missing_.insert(name);
    return nullptr;
  }
  SDL_AudioCVT cvt;
  auto clip = std::make_shared<Clip>();
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, 1, rate_) >= 0) {
    // SDL converts in place, so the buffer needs room for the largest intermediate size, not just
    // for the input.
    std::vector<Uint8> buffer(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
    std::copy_n(data, length, buffer.begin());
    cvt.buf = buffer.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
      const int bytes = cvt.needed ? cvt.len_cvt : static_cast<int>(length);
      clip->samples.resize(static_cast<std::size_t>(bytes) / sizeof(float));
      std::copy_n(reinterpret_cast<const float*>(buffer.data()), clip->samples.size(), clip->samples.begin());
    }
  }
  SDL_FreeWAV(data);
  // Catches a failed conversion as well as a file without samples. An empty clip must not reach
  // Mix: a looping voice would wrap to position 0 and read past the end.
  if (clip->samples.empty()) {
    log_("window: sound \"" + name + "\" cannot be read; it stays silent");
    missing_.insert(name);
    return nullptr;
  }
  return clips_[name] = clip;
}

void AudioOutput::Update(engine::World& world) {
  if (!device_) return;
  const float effects = DecibelsToGain(world.GetAudio().Mixer("Effects").GetFloat("volume", 0));
  const float music = DecibelsToGain(world.GetAudio().Mixer("Music").GetFloat("volume", 0));
  std::vector<Voice> starts;
  std::vector<float> streamed;
  std::set<engine::ComponentId> playing, alive;
  // One walk over the components finds both the clips' sources and the streams.
  world.ForEachComponent<engine::Component>([&](engine::Component& component) {
    if (auto* stream = dynamic_cast<engine::AudioStream*>(&component)) {
      AddStreamed(*stream, effects, streamed);
      return;
    }
    const auto* source = dynamic_cast<const engine::AudioSource*>(&component);
    if (!source) return;
    const engine::ComponentId id = source->Id();
    alive.insert(id);
    // The last play count seen for this source, 0 at first; a change means a new play, and several
    // within one frame start a single voice. It is stored even if the source is not playing, so a
    // play that was stopped before this frame does not start late.
    int& seen = plays_seen_[id];
    const bool new_play = source->Plays() != seen;
    seen = source->Plays();
    if (!source->IsPlaying()) return;
    playing.insert(id);
    if (new_play) {
      auto clip = Load(source->clip);
      if (!clip) return;
      Voice v;
      v.source = id;
      v.clip = clip;
      v.loop = source->loop;
      starts.push_back(v);
    }
  });
  // Forgets sources this walk did not meet, so the map does not keep growing.
  for (auto it = plays_seen_.begin(); it != plays_seen_.end();)
    it = alive.count(it->first) ? std::next(it) : plays_seen_.erase(it);

  std::vector<float> block;
  bool new_block = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // At most a fifth of a second waits: older samples of a late device go first.
    streamed_.insert(streamed_.end(), streamed.begin(), streamed.end());
    // 9600 samples at 48000 Hz: with 9000 waiting and 2000 new, the oldest 1400 are dropped.
    const std::size_t most = static_cast<std::size_t>(rate_ / 5);
    if (streamed_.size() > most) streamed_.erase(streamed_.begin(), streamed_.end() - static_cast<std::ptrdiff_t>(most));
    // Stopped, hidden and destroyed sources fall silent; a new play restarts a looping one.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [&](const Voice& v) {
                                   if (!playing.count(v.source)) return true;
                                   // Only looping voices are replaced; one-shot voices of the same
                                   // source play on and overlap the new one.
                                   return v.loop && std::any_of(starts.begin(), starts.end(),
                                                                [&](const Voice& s) { return s.source == v.source; });
                                 }),
                  voices_.end());
    // Added after the removal, which would take new looping voices out again, and before the gain
    // pass, so that they do not start at the default gain.
    voices_.insert(voices_.end(), starts.begin(), starts.end());
    for (Voice& v : voices_) {
      // Looked up by id each frame rather than through a kept pointer, since the source may be
      // gone; its gain is then 0.
      auto ref = engine::Ref<engine::AudioSource>(
          dynamic_cast<engine::AudioSource*>(world.FindComponentById(v.source)));
      float volume = ref ? std::clamp(ref->volume, 0.0f, 1.0f) : 0;
      v.gain = volume * (v.loop ? music : effects);
    }
    // The spectrum changes only with a new block: frames between two blocks keep it.
    new_block = blocks_mixed_ != spectrum_of_block_;
    if (new_block) {
      block = last_block_;
      spectrum_of_block_ = blocks_mixed_;
    }
  }
  if (new_block) world.GetAudio().SetSpectrum(BlockSpectrum(block));
}

// Every stream is added from index 0 of `mixed`, so streams of one frame sound together. At a
// stream rate half the device's, step is 0.5: 100 samples fill 200, and output 3 reads sample 1.
// With nothing taken n is 0, and taken.size() - 1 is never evaluated.
void AudioOutput::AddStreamed(engine::AudioStream& stream, float gain, std::vector<float>& mixed) {
  std::vector<float> taken = stream.TakeSamples(engine::AudioStream::kSampleRate / 5);
  // To the device's rate by the nearest sample (voice is band-limited well below either rate).
  const double step = static_cast<double>(engine::AudioStream::kSampleRate) / rate_;
  const std::size_t n = static_cast<std::size_t>(static_cast<double>(taken.size()) / step);
  if (mixed.size() < n) mixed.resize(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i)
    mixed[i] += taken[std::min(taken.size() - 1, static_cast<std::size_t>(static_cast<double>(i) * step))] * gain;
}

std::size_t AudioOutput::Voices() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return voices_.size();
}

void AudioOutput::Callback(void* self, std::uint8_t* stream, int length) {
  auto* out = static_cast<AudioOutput*>(self);
  // `length` counts bytes: 8192 / 4 per float / 2 channels = 1024 frames.
  out->Mix(reinterpret_cast<float*>(stream), length / static_cast<int>(sizeof(float)) / out->channels_);
}

void AudioOutput::Mix(float* out, int frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<float> mono(static_cast<std::size_t>(frames), 0.0f);
  const std::size_t from_streams = std::min(streamed_.size(), mono.size());
  std::copy_n(streamed_.begin(), from_streams, mono.begin());
  // Played samples leave the queue; if fewer were waiting than the block needs, the rest of `mono`
  // stays silent.
  streamed_.erase(streamed_.begin(), streamed_.begin() + static_cast<std::ptrdiff_t>(from_streams));
  for (Voice& v : voices_) {
    const auto& s = v.clip->samples;
    for (int i = 0; i < frames; ++i) {
      // A looping voice wraps inside the block and leaves no gap; a finished one-shot stops adding
      // and is removed below.
      if (v.position >= s.size()) {
        if (!v.loop) break;
        v.position = 0;
      }
      mono[static_cast<std::size_t>(i)] += s[v.position++] * v.gain;
    }
  }
  voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                               [](const Voice& v) { return !v.loop && v.position >= v.clip->samples.size(); }),
                voices_.end());
  for (int i = 0; i < frames; ++i) {
    // Clamped only after summing, as several voices together can exceed full scale.
    float x = std::clamp(mono[static_cast<std::size_t>(i)], -1.0f, 1.0f);
    for (int c = 0; c < channels_; ++c) out[i * channels_ + c] = x;
  }
  // The spectrum is taken over the largest power-of-two stretch of the block.
  std::size_t n = 1;
  while (n * 2 <= mono.size()) n *= 2;
  // 1024 frames give n = 1024 and 1000 give 512, as BlockSpectrum returns nothing for other
  // lengths. The min covers an empty block, where n is still 1.
  last_block_.assign(mono.begin(), mono.begin() + static_cast<std::ptrdiff_t>(std::min(n, mono.size())));
  ++blocks_mixed_;
}

}  // namespace window
