#pragma once
// Where a program finds the data it ships with (sound clips, house ad
// creatives): beside an installed program in ../share/vorkan/NAME, else, for
// a program run from its build folder, the source tree's folder it was
// built with.

#include <filesystem>
#include <string_view>

namespace files {

// The installed folder NAME when it exists beside the running program, else `build_tree`.
std::filesystem::path AssetFolder(std::string_view name, const std::filesystem::path& build_tree);

}  // namespace files
