/*
 * Walks a WAL file frame by frame, recomputing the running checksum to tell a torn tail from
 * damage in the middle. The header supplies the word order, page size, salts and first checksum;
 * each frame then supplies the checksum the next one continues from. The loop fills in the
 * findings as it goes, and describe() reports the gravest of them in one line.
 */
#include "server/store/wal_check.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vorkan::server {
namespace {

constexpr std::size_t kHeaderBytes = 32;
constexpr std::size_t kFrameHeaderBytes = 24;
constexpr std::uint32_t kMagic = 0x377f0682;  // the low bit set: checksums over big-endian words

std::uint32_t big_endian(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

struct Checksum {
  std::uint32_t s1 = 0, s2 = 0;
  bool operator==(const Checksum&) const = default;
};

// SQLite's WAL checksum over `bytes` (a multiple of 8) continuing from `sum`.
Checksum extend(Checksum sum, const unsigned char* bytes, std::size_t size, bool big_endian_words) {
  // The sums wrap at 32 bits, and s2 takes in the s1 just updated, so the two lines cannot be
  // swapped. From zero, the words 1, 2 give s1 = 1 and s2 = 3; the words 3, 4 after them give 7
  // and 14.
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    std::uint32_t x0, x1;
    if (big_endian_words) {
      x0 = big_endian(bytes + i);
      x1 = big_endian(bytes + i + 4);
    } else {
      std::memcpy(&x0, bytes + i, 4);
      std::memcpy(&x1, bytes + i + 4, 4);
    }
    sum.s1 += x0 + sum.s2;
    sum.s2 += x1 + sum.s1;
  }
  return sum;
}

Checksum stored(const unsigned char* p) { return {big_endian(p), big_endian(p + 4)}; }

// A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
// 992. The upper bound also limits the frame buffer sized from this value.
bool valid_page_size(std::uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

}  // namespace

std::string WalFindings::describe() const {
  if (!problem.empty()) return problem;
  if (header_damaged)
    return "the WAL header is damaged: SQLite would ignore every write in the frames after it";
  if (commits_after_bad > 0)
    return "frame " + std::to_string(first_bad_frame) + " of " + std::to_string(frames) +
           " is damaged, and " + std::to_string(commits_after_bad) +
           " commits written and synced after it would be lost (the last good commit is frame " +
           std::to_string(last_good_commit) + ")";
  // Tested after commits_after_bad, because first_bad_frame is set in both cases.
  if (first_bad_frame > 0)
    return std::to_string(good_frames) + " good frames, then an unfinished tail from frame " +
           std::to_string(first_bad_frame) + " (writes never synced)";
  return std::to_string(good_frames) + " good frames";
}

WalFindings check_wal_file(const std::string& wal_file) {
  WalFindings findings;
  std::error_code missing;
  if (!std::filesystem::exists(wal_file, missing)) return findings;
  std::ifstream in(wal_file, std::ios::binary);
  if (!in) {
    findings.problem = "cannot read " + wal_file;
    return findings;
  }
  std::vector<unsigned char> header(kHeaderBytes);
  if (!in.read(reinterpret_cast<char*>(header.data()), kHeaderBytes)) return findings;  // no header: SQLite starts it over
  const std::uint32_t magic = big_endian(header.data());
  const std::uint32_t page_size = big_endian(header.data() + 8);
  const bool big_endian_words = (magic & 1) != 0;
  // The low bit only chooses the word order, so it is masked out. An unreadable header counts as
  // damage only when something follows it.
  if ((magic & ~1u) != kMagic || !valid_page_size(page_size)) {
    // SQLite ignores a WAL it cannot read the header of, and every frame in it.
    findings.header_damaged = in.peek() != std::ifstream::traits_type::eof();
    return findings;
  }
  const Checksum header_sum = stored(header.data() + 24);
  const bool header_good = extend({}, header.data(), 24, big_endian_words) == header_sum;
  std::uint32_t salt1 = big_endian(header.data() + 16), salt2 = big_endian(header.data() + 20);

  std::vector<unsigned char> frame(kFrameHeaderBytes + page_size);
  // The checksum stored in the header or frame before: each frame is checked on its own against it.
  Checksum before = header_sum;
  // With a bad header no run ever starts, so no frame counts as kept and first_bad_frame stays 0.
  bool in_good_run = header_good;
  std::int64_t good_after_header = 0;
  while (in.read(reinterpret_cast<char*>(frame.data()), static_cast<std::streamsize>(frame.size()))) {
    const std::int64_t number = ++findings.frames;
    // A damaged header may have lost its salts: the first frame names them.
    if (!header_good && number == 1) {
      salt1 = big_endian(frame.data() + 8);
      salt2 = big_endian(frame.data() + 12);
    }
    const bool ours = big_endian(frame.data() + 8) == salt1 && big_endian(frame.data() + 12) == salt2;
    // The checksum covers the first 8 bytes of the frame header and the page, but not the salts,
    // which are compared on their own above.
    Checksum sum = extend(before, frame.data(), 8, big_endian_words);
    sum = extend(sum, frame.data() + kFrameHeaderBytes, page_size, big_endian_words);
    const bool good = ours && big_endian(frame.data()) != 0 && sum == stored(frame.data() + 16);
    const bool commit = big_endian(frame.data() + 4) != 0;
    // Moves on even when the frame's page is damaged: its stored checksum may be intact, and the
    // next frame continues from it. Frames with other salts are passed over.
    if (ours) before = stored(frame.data() + 16);
    if (good) ++good_after_header;
    if (in_good_run && good) {
      findings.good_frames = number;
      if (commit) findings.last_good_commit = number;
      continue;
    }
    if (in_good_run) {
      in_good_run = false;
      findings.first_bad_frame = number;
    }
    // If frames 1 to 3 are good, 4 is damaged and 5 and 6 are good with 6 a commit, good_frames is
    // 3, first_bad_frame 4 and commits_after_bad 1.
    if (header_good && good && commit && findings.first_bad_frame > 0) ++findings.commits_after_bad;
  }
  if (!header_good) {
    findings.good_frames = 0;
    findings.last_good_commit = 0;
    findings.header_damaged = good_after_header > 0;
  }
  return findings;
}

}  // namespace vorkan::server
