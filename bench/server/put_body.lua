-- wrk script: durable PUTs, each with a different 700-byte body (a new
-- sequence number every time: SQLite skips pages that do not change), spread
-- over 1000 documents. AUTH and PREFIX come from the environment.
local auth = os.getenv("AUTH")
local prefix = os.getenv("PREFIX") or "/db/Bench/"
local size = 700
local counter = 0

function setup(thread)
  thread:set("id", math.random(1, 1000000))
end

request = function()
  counter = counter + 1
  local n = (id * 7919 + counter) % 1000
  local head = string.format('{"ID":"doc%04d","seq":%d,"thread":%d,"pad":"', n, counter, id)
  local body = head .. string.rep("x", size - #head - 2) .. '"}'
  return wrk.format("PUT", prefix .. "doc" .. n, {["Authorization"] = auth, ["Content-Type"] = "application/json"}, body)
end
