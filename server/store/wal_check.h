#pragma once
#include <cstdint>
#include <string>

namespace vorkan::server {

// What the frames of a WAL file say, read from its bytes before SQLite opens
// the database (SQLite's recovery keeps the frames up to the first bad one
// and silently drops the rest).
//
// A frame is good when it carries the WAL header's salts and its checksum
// matches. SQLite's checksums run on from frame to frame, so a frame after a
// bad one is still checked on its own against the checksum stored in the
// frame before it. The writer syncs the WAL after every batch of commits:
// a crash can only leave the frames after the last sync torn or missing,
// which look like a bad frame with no good commit after it. A bad frame that
// good commit frames of the same generation follow was written and synced
// before those, and has been damaged since.
struct WalFindings {
  std::int64_t frames = 0;          // whole frames in the file (of any generation)
  std::int64_t good_frames = 0;     // frames SQLite's recovery keeps, to the first bad one
  std::int64_t last_good_commit = 0;  // the last commit frame among those (0: none)
  // The first bad frame (1-based; 0: none) and the good commit frames of the
  // same generation after it: when there are any, the WAL is damaged.
  std::int64_t first_bad_frame = 0;
  std::int64_t commits_after_bad = 0;
  // Its header is unreadable or fails its checksum while frames follow it.
  bool header_damaged = false;
  std::string problem;  // why the file could not be read

  bool damaged() const { return !problem.empty() || header_damaged || commits_after_bad > 0; }
  // One line for an operator: what is damaged and where.
  std::string describe() const;
};

// Reads the WAL file (a missing or empty one has no findings); the file is
// only read.
WalFindings check_wal_file(const std::string& wal_file);

}  // namespace vorkan::server
