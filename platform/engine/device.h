#pragma once
// Facts about the device the game runs on, set by the app at start.

#include <filesystem>
#include <string>

namespace engine {

struct Device {
  std::string system_language = "English";      // "Arabic", "English", "French", ...
  std::string interface_locale = "English (en)";  // "Arabic (ar)" for the Arabic interface
  int screen_sleep_timeout = -2;                 // seconds; -1 never sleeps, -2 system setting
  std::string clipboard;
  std::filesystem::path data_folder;             // persistent data folder
  int screen_width = 1080;
  int screen_height = 1920;

  bool SystemLanguageIsArabic() const { return system_language == "Arabic"; }
};

}  // namespace engine
