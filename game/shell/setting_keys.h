#pragma once
// The keys of the stored settings (the device's preferences): every reader
// and writer names a key through this table, so a key is spelled once.

namespace setting_keys {

inline constexpr const char* kMode = "Mode";                // control mode: 0 dynamic joystick, 1 direction buttons, 2 fixed joystick
inline constexpr const char* kFirstTime = "FirstTime";      // 0 until the audio switches and the look were first set
inline constexpr const char* kAudio = "audio";              // sound effects on (1) or off (0)
inline constexpr const char* kMusic = "music";              // music on (1) or off (0)
inline constexpr const char* kGender = "Gender";            // the character: 0 male, 1 female
inline constexpr const char* kBoat = "boat";                // the boat model put on
inline constexpr const char* kCloth = "Cloth";              // the cloth put on
inline constexpr const char* kHeadCloth = "HeadCloth";      // the head cloth put on
inline constexpr const char* kMostoch = "Mostoch";          // the mustache put on
inline constexpr const char* kRosaries = "Rosaries";        // the rosary put on
inline constexpr const char* kGlass = "Glass";              // the glasses put on
inline constexpr const char* kFirstOpen = "first_time";     // non-zero once the game has been opened before
inline constexpr const char* kLanguage = "Language";        // the interface language chosen in the game
inline constexpr const char* kChangeLang = "Change_Lang";   // the language was changed in the game

}  // namespace setting_keys
