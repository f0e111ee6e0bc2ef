#include "apps/vorkan/game_app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#include "apps/vorkan/http_time_service.h"
#include "game/account/GoogleSignInProvider.h"
#include "game/scenes/scenes.h"
#include "game/shell/interface_locale.h"
#include "platform/ads/ad_network_client.h"
#include "platform/ads/house_ad_service.h"
#include "platform/ads/http_ad_service.h"
#include "platform/cloud/cloud_clients.h"
#include "platform/cloud/config.h"
#include "platform/cloud/curl_http_client.h"
#include "platform/cloud/dev_google.h"
#include "platform/engine/settings.h"
#include "platform/net/enet_transport.h"
#include "platform/net/relay_multiplayer.h"
#include "platform/net/server_settings.h"
#include "platform/window/window.h"
#include "apps/controls/window_controls.h"

namespace app {

namespace {

constexpr auto kLastWritesWait = std::chrono::seconds(3);  // longest wait at the end for writes on their way

// Google sign-in for local play: a server started with --dev-google issues
// the Google ID token of one chosen account in place of Google.
class DevGoogleSignIn final : public GoogleSignInProvider {
 public:
  DevGoogleSignIn(std::string base_url, std::string email)
      : base_url_(std::move(base_url)), email_(std::move(email)) {}
  tasks::Task<std::string> RequestIdToken() override {
    return cloud::RequestDevGoogleToken(http_, base_url_, email_);
  }

 private:
  cloud::CurlHttpClient http_;
  std::string base_url_, email_;
};

}  // namespace

std::string SystemLanguage(const std::string& lang) {
  std::string code = lang;
  if (code.empty()) {
    const char* env = std::getenv("LANG");
    code = env ? env : "";
  }
  return code.rfind("ar", 0) == 0 ? "Arabic" : "English";
}

std::unique_ptr<window::Window> OpenWindow(const GameOptions& options) {
  if (options.headless) return nullptr;
  static bool told = false;  // a bot may start several games: say it once
  if (!window::DisplayAvailable()) {
    if (!told) std::printf("vorkan: running headless (no display: $DISPLAY and $WAYLAND_DISPLAY are unset)\n");
    told = true;
    return nullptr;
  }
  window::WindowOptions w;
  w.width = options.window_width;
  w.height = options.window_height;
  w.max_fps = options.fps;
  w.screenshot = options.screenshot;
  w.screenshot_at = options.screenshot_at;
  w.exit_after_screenshot = options.exit_after_screenshot;
  w.paced = options.screenshot.empty();  // a screenshot run steps as fast as it draws
  std::string error;
  auto opened = window::Window::Open(w, &error);
  if (!opened && !told) std::printf("vorkan: running headless (no window: %s)\n", error.c_str());
  if (!opened) told = true;
  return opened;
}

std::filesystem::path UsableDataFolder(const GameOptions& options) {
  std::filesystem::path data = options.data.empty() ? engine::DefaultDataFolder() : options.data;
  if (data.empty())
    throw StartError("no data folder: HOME is not set (give --data, or set VORKAN_DATA or XDG_DATA_HOME)");
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  if (ec) throw StartError("cannot make the data folder " + data.string() + ": " + ec.message());
  if (!std::filesystem::is_directory(data, ec)) throw StartError("the data folder " + data.string() + " is not a folder");
  // A folder the game may read but not write would lose every setting and sign-in.
  const std::filesystem::path probe = data / ".vorkan-write-check";
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw StartError("cannot write in the data folder " + data.string() + ": " + std::strerror(errno));
  ::close(fd);
  std::filesystem::remove(probe, ec);
  return data;
}

Game::Game(const GameOptions& options) : options_(options) {
  const std::filesystem::path data = UsableDataFolder(options);
  data_folder_ = data;
  cloud::CloudClientOptions client_options;
  if (!options.server.empty()) {
    client_options.base_url = options.server;
  } else {
    cloud::ServerUrlChoice choice = cloud::ChooseServerUrl(data);
    if (!choice.problem.empty()) throw StartError(choice.problem);
    client_options.base_url = choice.url;
  }
  client_options.data_folder = data;
  server_url_ = client_options.base_url;
  clients_ = std::make_unique<cloud::CloudClients>(client_options);

  engine::WorldOptions world_options;
  world_options.seed = options.seed;
  world_options.data_folder = data;
  world_options.echo_log = !options.quiet;
  world_ = std::make_unique<engine::World>(world_options);
  if (const std::string& problem = world_->GetSettings().LoadProblem(); !problem.empty())
    std::fprintf(stderr, "vorkan: %s\n", problem.c_str());
  auto& device = world_->GetDevice();
  device.system_language = SystemLanguage(options.lang);
  device.interface_locale = device.system_language == "Arabic" ? kArabicLocale : kEnglishLocale;

  auto& services = world_->GetServices();
  services.Provide<cloud::AuthService>(clients_->Auth());
  services.Provide<cloud::DocumentStore>(clients_->Store());
  services.Provide<cloud::HttpClient>(clients_->Http());
  services.Provide<TimeService>(std::make_shared<HttpTimeService>(clients_->Http(), client_options.base_url));
  services.Provide<cloud::AnalyticsService>(clients_->Analytics());
  std::shared_ptr<ads::AdService> ad_service;
  if (options.rewarded_ready) ad_service = std::make_shared<ads::HouseAdService>();
  else ad_service = std::make_shared<ads::HttpAdService>(clients_->Http(), client_options.base_url);
  ads_ = std::make_shared<ads::AdNetworkClient>(ad_service, world_->MainThread());
  ads::ProvideAdNetworks(services, ads_);
  // Online races: the room relay that the server names, as the signed-in player.
  services.Provide<net::Multiplayer>(std::make_shared<net::RelayMultiplayer>(
      *world_, std::make_unique<net::EnetTransport>(
                   net::SettingsFromServer(client_options.base_url, clients_->Http(), clients_->Auth()))));
  if (!options.google_account.empty())
    services.Provide<GoogleSignInProvider>(
        std::make_shared<DevGoogleSignIn>(client_options.base_url, options.google_account));

  window_ = OpenWindow(options);
  if (window_) {
    window_->Attach(*world_);
    // The window going to the back and coming to the front is the app's
    // background and foreground for the ad networks (the app-open ad).
    std::weak_ptr<ads::AdNetworkClient> ads = ads_;
    InstallWindowControls(*window_, options.pause_on_focus_loss, [ads](bool in_front) {
      if (auto client = ads.lock()) client->SetAppState(in_front ? ads::AppState::Foreground : ads::AppState::Background);
    });
  }

  scenes::RegisterAll(*world_);
  world_->GetScenes().Load(options.start_scene);
  world_->Step(0);  // loads the first scene
}

Game::~Game() {
  // The last writes (a run's catch, a purchase) are on their way: they get a
  // moment to be stored before the clients go and cancel what is left.
  if (clients_ && !clients_->Store()->WaitForWrites(kLastWritesWait))
    std::fprintf(stderr, "vorkan: a write to the server had not ended when the game ended\n");
  if (window_ && !options_.screenshot.empty()) {
    std::error_code ec;
    if (!window_->ScreenshotTaken())
      std::fprintf(stderr, "vorkan: the game ended before %.1f s of game time; no screenshot was written\n",
                   options_.screenshot_at);
    else if (std::filesystem::exists(options_.screenshot, ec))
      std::fprintf(stderr, "vorkan: screenshot written to %s\n", options_.screenshot.c_str());
  }
  window_.reset();
  world_.reset();  // components go first, then the clients they used
  ads_.reset();
  clients_.reset();
}

void Game::Run(double seconds) { world_->Run(seconds, options_.fps); }

tasks::Task<cloud::HttpResponse> Game::CheckServer() { return clients_->Http()->Get(server_url_ + "/healthz", ""); }

tasks::Task<cloud::HttpResponse> Game::CheckRelay() { return clients_->Http()->Get(server_url_ + "/relay", ""); }

bool Game::RunUntil(const std::function<bool()>& done, double max_seconds) {
  return world_->RunUntil(done, max_seconds, options_.fps);
}

}  // namespace app
