#pragma once
// Where the user keeps pictures on a desktop: the XDG pictures directory
// (XDG_PICTURES_DIR of user-dirs.dirs in $XDG_CONFIG_HOME, else ~/.config),
// else ~/Pictures; and the picture files in it.

#include <cstddef>
#include <filesystem>
#include <vector>

namespace media {

// The user's pictures folder; empty when HOME is not set and the user
// directories name none.
std::filesystem::path PicturesFolder();

// Up to `most` image files (by their extension) directly in `folder`, the
// newest first; none when the folder cannot be read.
std::vector<std::filesystem::path> PictureFiles(const std::filesystem::path& folder, std::size_t most);

}  // namespace media
