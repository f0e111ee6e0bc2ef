-- wrk script: durable PUTs, each with a different 700-byte profile body,
-- spread over 1000 documents. AUTH and PREFIX come from the environment.
local auth = os.getenv("AUTH")
local prefix = os.getenv("PREFIX") or "/db/Bench/"
local counter = 0
local pad = string.rep("x", 560)

function setup(thread)
  thread:set("id", math.random(1, 1000000))
end

request = function()
  counter = counter + 1
  local n = (id * 7919 + counter) % 1000
  local body = string.format('{"ID":"doc%04d","seq":%d,"thread":%d,"pad":"%s"}', n, counter, id, pad)
  return wrk.format("PUT", prefix .. "doc" .. n, {["Authorization"] = auth, ["Content-Type"] = "application/json"}, body)
end
