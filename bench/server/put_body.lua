-- wrk script: durable PUTs, each with a different 700-byte body (a new
-- sequence number every time: SQLite skips pages that do not change), spread
-- over 1000 documents. AUTH and PREFIX come from the environment; CHANGE_AT
-- puts that many bytes of fixed text before the number (a profile's changing
-- fields lie past its first hundred bytes or so, where the ID and the name are).
local auth = os.getenv("AUTH")
local prefix = os.getenv("PREFIX") or "/db/Bench/"
local change_at = tonumber(os.getenv("CHANGE_AT") or "0")
local fixed = change_at > 0 and string.format('"fixed":"%s",', string.rep("f", change_at)) or ""
local size = 700
local counter = 0

function setup(thread)
  thread:set("id", math.random(1, 1000000))
end

request = function()
  counter = counter + 1
  local n = (id * 7919 + counter) % 1000
  local head = string.format('{"ID":"doc%04d",%s"seq":%d,"thread":%d,"pad":"', n, fixed, counter, id)
  local body = head .. string.rep("x", size - #head - 2) .. '"}'
  return wrk.format("PUT", prefix .. "doc" .. n, {["Authorization"] = auth, ["Content-Type"] = "application/json"}, body)
end
