#pragma once
// Presentation state that a renderer and an audio back end read: animator
// parameters, particle effects, audio sources and mixers, shapes, camera,
// fog, textures and sprites. Headless, it is plain data for tests to read.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {

// Animation parameters by name (bool, int or float) and playback speed.
class Animator : public Component {
 public:
  void SetBool(std::string_view name, bool v) { Write(name, v); }
  void SetInt(std::string_view name, int v) { Write(name, v); }
  void SetFloat(std::string_view name, float v) { Write(name, v); }
  bool GetBool(std::string_view name) const { return Read<bool>(name); }
  int GetInt(std::string_view name) const { return Read<int>(name); }
  float GetFloat(std::string_view name) const { return Read<float>(name); }
  bool Has(std::string_view name) const { return params_.find(name) != params_.end(); }
  float speed = 1;

 private:
  // Parameters are set every frame: a known name is found without making a key.
  template <class T>
  void Write(std::string_view name, T v) {
    if (auto it = params_.find(name); it != params_.end())
      it->second = v;
    else
      params_.emplace(std::string(name), v);
  }
  template <class T>
  T Read(std::string_view name) const {
    auto it = params_.find(name);
    if (it == params_.end()) return T{};
    if (auto p = std::get_if<T>(&it->second)) return *p;
    return T{};
  }
  std::map<std::string, std::variant<bool, int, float>, std::less<>> params_;
};

class ParticleEffect : public Component {
 public:
  void Play() { playing_ = true; }
  void Stop() { playing_ = false; }
  // Restarts the effect from time 0 (it keeps its playing state).
  void Restart(double at_game_time) {
    restarted_at_ = at_game_time;
    ++restarts_;
  }
  bool IsPlaying() const { return playing_; }
  double RestartedAt() const { return restarted_at_; }
  int Restarts() const { return restarts_; }

 private:
  bool playing_ = false;
  double restarted_at_ = 0;
  int restarts_ = 0;
};

class AudioSource : public Component {
 public:
  std::string clip;
  float pitch = 1;
  float volume = 1;
  bool loop = false;
  bool play_on_create = false;
  void Play() {
    playing_ = true;
    ++plays_;
  }
  void Stop() { playing_ = false; }
  bool IsPlaying() const { return playing_; }
  int Plays() const { return plays_; }
  void OnCreate() override {
    if (play_on_create) Play();
  }

 private:
  bool playing_ = false;
  int plays_ = 0;
};

// Sound made while the game runs rather than read from a clip (a voice
// arriving from the network): the audio output takes its samples, mono at
// kSampleRate, oldest first, and mixes them through the "Effects" mixer.
class AudioStream : public Component {
 public:
  static constexpr int kSampleRate = 48000;
  // Takes up to `max` of the samples not yet played.
  virtual std::vector<float> TakeSamples(std::size_t max) = 0;
};

// A mixer with named float parameters (such as "volume" in decibels).
class AudioMixer {
 public:
  explicit AudioMixer(std::string name) : name_(std::move(name)) {}
  void SetFloat(std::string_view param, float v) { params_[std::string(param)] = v; }
  float GetFloat(std::string_view param, float fallback = 0) const {
    auto it = params_.find(param);
    return it == params_.end() ? fallback : it->second;
  }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::map<std::string, float, std::less<>> params_;
};

class Audio {
 public:
  // The mixer named `name`, made on first use.
  AudioMixer& Mixer(const std::string& name) {
    auto& m = mixers_[name];
    if (!m) m = std::make_unique<AudioMixer>(name);
    return *m;
  }
  // The output's spectrum in `bands` bands, low frequencies first (silence
  // headless): the magnitudes an audio back end measured, averaged into the
  // bands, else the flat output level.
  std::vector<float> Spectrum(std::size_t bands) const;
  void SetOutputLevel(float level) { output_level_ = level; }
  // The magnitudes of the last output block, from low to high frequencies.
  void SetSpectrum(std::vector<float> magnitudes) { spectrum_ = std::move(magnitudes); }

 private:
  std::map<std::string, std::unique_ptr<AudioMixer>> mixers_;
  float output_level_ = 0;
  std::vector<float> spectrum_;
};

// An image in 24-bit RGB (or 32-bit RGBA) pixels.
struct Texture {
  int width = 0, height = 0, channels = 3;
  std::vector<std::uint8_t> pixels;
  std::string name;
  Texture() = default;
  Texture(int w, int h, int c = 3, std::string n = {})
      : width(w), height(h), channels(c), pixels(static_cast<std::size_t>(w) * h * c), name(std::move(n)) {}
};

struct Sprite {
  std::string name;
  Color color{};
  std::shared_ptr<Texture> texture;
  // A picture of this model of the game (drawn by the window, tinted by `color`) instead of a texture.
  std::string model;
};

enum class ShapeKind { Box, Sphere, Cylinder, Capsule, Plane, Cone };

// A renderable shape with a colour or a texture: one of the simple kinds, or
// the model `model` names (a file of the game's models, drawn at its own size
// times `size`, tinted by `color`; the kind is drawn where it has no such model).
class Shape : public Component {
 public:
  ShapeKind kind = ShapeKind::Box;
  Vec3 size{1, 1, 1};
  Color color{};
  std::shared_ptr<Texture> texture;
  std::string model;
  // How far each of the model's morph targets is blended in, from 0 to 100.
  std::vector<float> blend_weights;
};

class Camera : public Component {
 public:
  float horizontal_fov = 75;  // degrees
  float near_plane = 0.1f, far_plane = 500;
  Color background{0.55f, 0.75f, 0.9f, 1};
};

struct RenderSettings {
  bool fog = true;
  float fog_density = 0.05f;
  Color fog_color{0.7f, 0.8f, 0.85f, 1};
};

}  // namespace engine
