-- wrk script for one connection per thread (-tN -cN): each thread writes a
-- document of its own with a changing 700-byte body. With CONDITIONAL=1 each
-- PUT after the first carries If-Match with the version the last reply gave,
-- which nobody else changes (no conflicts); without it the same PUTs carry no
-- precondition, so the two runs differ only in the check. AUTH and PREFIX
-- come from the environment.
local auth = os.getenv("AUTH")
local prefix = os.getenv("PREFIX") or "/db/Bench/"
local conditional = os.getenv("CONDITIONAL") == "1"
local size = 700
local threads = 0
local counter = 0
local version = nil

function setup(thread)
  threads = threads + 1
  thread:set("id", threads)
end

request = function()
  counter = counter + 1
  local head = string.format('{"ID":"own%04d","seq":%d,"pad":"', id, counter)
  local body = head .. string.rep("x", size - #head - 2) .. '"}'
  local headers = {["Authorization"] = auth, ["Content-Type"] = "application/json"}
  if conditional and version then headers["If-Match"] = version end
  return wrk.format("PUT", prefix .. "own" .. id, headers, body)
end

response = function(status, headers, body)
  version = headers["ETag"]
end
