#pragma once
#include <string>
#include <vector>

namespace integration_test {

class HttpClient;

// What a crowd of marking writers met.
struct MarkingOutcome {
  int conflicts = 0;   // 412s, each followed by a fresh read and write
  int unexpected = 0;  // writers stopped by any other reply
  int gave_up = 0;     // writers out of attempts or time
};

// Starts `writers` writers at once, writer i on servers[i % servers.size()]
// ("http://HOST:PORT"), each adding its number i to the array "Marks" of the
// JSON object at path as a client that writes whole records does: read it
// with its ETag, write it back with If-Match, and on 412 read and write again
// (at most 16 x writers attempts each, all within three minutes). Returns
// once every writer has stopped.
MarkingOutcome mark_concurrently(const std::vector<std::string>& servers, const std::string& path,
                                 const std::string& authorization, int writers);

// The numbers in "Marks" of the record at path, sorted; empty when there is
// no such array of numbers.
std::vector<int> stored_marks(HttpClient& http, const std::string& path, const std::string& authorization);
// What stored_marks gives once each of `writers` marking writers got through:
// 0 to writers - 1.
std::vector<int> every_mark(int writers);

}  // namespace integration_test
