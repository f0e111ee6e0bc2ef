#pragma once
// One running game: the world, the device facts, the service clients and the
// scenes, set up from the command line.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/world.h"
#include "platform/cloud/http_client.h"
#include "platform/tasks/task.h"

namespace cloud {
class CloudClients;
}
namespace ads {
class AdNetworkClient;
}
namespace window {
class Window;
}

namespace app {

struct GameOptions {
  bool headless = true;
  double seconds = 12;         // how long a plain headless run lasts
  double fps = 60;
  std::uint64_t seed = 1;      // main draws it from the system when --seed is not given
  std::string lang;            // "ar" or "en"; empty: from the environment
  std::filesystem::path data;  // empty: the user's data folder
  std::string server;          // empty: from the settings
  bool rewarded_ready = false; // ads come from built-in house ads instead of the server (always filled)
  bool quiet = false;          // do not echo the log
  int start_scene = 0;         // build index of the first scene
  std::string google_account;  // Google sign-in as this e-mail, through the server's development issuer
  // The window (when not headless): its size, and a screenshot at a game time.
  int window_width = 540, window_height = 960;
  std::filesystem::path screenshot;
  double screenshot_at = 0;
  bool exit_after_screenshot = false;
  bool pause_on_focus_loss = false;  // a run pauses when the window loses the focus (not while a bot plays)
};

// A game that cannot start as asked: a data folder it cannot use, a server
// setting that is no URL. main prints the message as one line (exit 2).
class StartError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The data folder the options name, made when missing; throws StartError
// when there is none or it cannot be written.
std::filesystem::path UsableDataFolder(const GameOptions& options);

class Game {
 public:
  // Throws StartError when the game cannot start as asked.
  explicit Game(const GameOptions& options);
  ~Game();

  engine::World& World() { return *world_; }
  // The client behind both ad networks.
  ads::AdNetworkClient& Ads() { return *ads_; }
  // The window the game is shown in; null when it runs headless.
  window::Window* GetWindow() { return window_.get(); }
  const GameOptions& Options() const { return options_; }
  // Steps the world for `seconds` at the options' frame rate.
  void Run(double seconds);
  // Steps until `done` holds or `max_seconds` of game frames pass.
  bool RunUntil(const std::function<bool()>& done, double max_seconds);
  // The server the game talks to.
  const std::string& ServerUrl() const { return server_url_; }
  // The data folder the game keeps its settings and sign-in in.
  const std::filesystem::path& DataFolder() const { return data_folder_; }
  // Starts a check that the server answers: any reply completes the task,
  // a server that cannot be reached faults it.
  tasks::Task<cloud::HttpResponse> CheckServer();
  // Asks the server where its relay is (404 when it runs none).
  tasks::Task<cloud::HttpResponse> CheckRelay();

 private:
  GameOptions options_;
  std::string server_url_;
  std::filesystem::path data_folder_;
  std::unique_ptr<cloud::CloudClients> clients_;
  std::unique_ptr<engine::World> world_;
  std::shared_ptr<ads::AdNetworkClient> ads_;
  std::unique_ptr<window::Window> window_;  // last: it draws the world until it goes
};

// The window for `options`, or null (saying why in one line) to run headless.
std::unique_ptr<window::Window> OpenWindow(const GameOptions& options);

// "Arabic" for ar, "English" for en; from $LANG when `lang` is empty.
std::string SystemLanguage(const std::string& lang);

}  // namespace app
