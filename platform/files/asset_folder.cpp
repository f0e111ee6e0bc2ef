/*
 * Locates shipped data relative to the executable's own path, so the working directory does not
 * matter.
 */
#include "platform/files/asset_folder.h"

#include <system_error>

namespace files {

std::filesystem::path AssetFolder(std::string_view name, const std::filesystem::path& build_tree) {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // For /opt/x/bin/game this gives /opt/x/share/vorkan/NAME: one parent_path drops the file
    // name, the other drops bin.
    const std::filesystem::path installed = program.parent_path().parent_path() / "share" / "vorkan" / name;
    if (std::filesystem::is_directory(installed, ec)) return installed;
  }
  return build_tree;
}

}  // namespace files
