-- wrk script for one connection per thread (-tN -cN): every thread changes
-- the one document at PATH as a client that writes whole records does. It
-- reads the document (GET, keeping its ETag), writes its change with
-- If-Match, and on 412 reads again and writes again; after a success it
-- goes on from the version its write left. done() prints the conflicts and
-- the writes applied per second. AUTH and PATH come from the environment.
local auth = os.getenv("AUTH")
local path = os.getenv("PATH_")
local size = 700
local threads = {}
local counter = 0
local version = nil
conflicts = 0
writes = 0

function setup(thread)
  table.insert(threads, thread)
  thread:set("id", #threads)
end

request = function()
  if not version then return wrk.format("GET", path, {["Authorization"] = auth}) end
  counter = counter + 1
  local head = string.format('{"ID":"contended","writer":%d,"seq":%d,"pad":"', id, counter)
  local body = head .. string.rep("x", size - #head - 2) .. '"}'
  return wrk.format("PUT", path, {["Authorization"] = auth, ["Content-Type"] = "application/json",
                                  ["If-Match"] = version}, body)
end

response = function(status, headers, body)
  if not version then
    version = headers["ETag"]  -- what the GET read
  elseif status == 412 then
    conflicts = conflicts + 1
    version = nil  -- read again
  else
    writes = writes + 1
    version = headers["ETag"]
  end
end

function done(summary, latency, requests)
  local total_conflicts, total_writes = 0, 0
  for _, thread in ipairs(threads) do
    total_conflicts = total_conflicts + thread:get("conflicts")
    total_writes = total_writes + thread:get("writes")
  end
  local seconds = summary.duration / 1e6
  io.write(string.format("contended: conflicts_per_s=%.0f writes_per_s=%.0f\n", total_conflicts / seconds,
                         total_writes / seconds))
end
