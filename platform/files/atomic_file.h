#pragma once
// Files that are replaced whole: a reader, or the next start after a crash,
// finds either the old contents or the new ones, never a mix.

#include <filesystem>
#include <string>
#include <string_view>

namespace files {

// Replaces `file` with `contents`: writes a new temporary file beside it
// (created with permission bits `mode`, never through a link), syncs it,
// renames it over `file` and syncs the folder. The folder must exist. On
// failure returns false, sets `error` (when given) to one line naming the
// step and the path, and leaves `file` as it was.
bool WriteAtomically(const std::filesystem::path& file, std::string_view contents, unsigned mode,
                     std::string* error = nullptr);

// Flushes a folder's entries, so that a rename or removal inside it
// survives a crash.
void SyncFolder(const std::filesystem::path& folder);

}  // namespace files
