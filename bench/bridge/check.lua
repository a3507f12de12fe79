-- A wrk script that sends one request again and again and checks every answer:
-- BENCH_METHOD (POST or GET) to BENCH_PATH, with the form in the file
-- BENCH_FORM as the body (POST) or as the query (GET); each answer must be
-- status 200 with the body in the file BENCH_EXPECTED, byte for byte. Prints
-- "checked N wrong M" at the end.
local function slurp(variable)
  local name = assert(os.getenv(variable), variable .. " is not set")
  local file = assert(io.open(name, "rb"))
  local text = file:read("*a")
  file:close()
  return text
end

local form = slurp("BENCH_FORM")
expected = slurp("BENCH_EXPECTED")
wrk.method = os.getenv("BENCH_METHOD") or "POST"
wrk.path = assert(os.getenv("BENCH_PATH"), "BENCH_PATH is not set")
if wrk.method == "POST" then
  wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
  wrk.body = form
else
  wrk.path = wrk.path .. "?" .. form
end
checked, wrong = 0, 0

local threads = {}
function setup(thread)
  table.insert(threads, thread)
end

function response(status, headers, body)
  checked = checked + 1
  if status ~= 200 or body ~= expected then wrong = wrong + 1 end
end

function done(summary, latency, requests)
  local allChecked, allWrong = 0, 0
  for _, thread in ipairs(threads) do
    allChecked = allChecked + thread:get("checked")
    allWrong = allWrong + thread:get("wrong")
  end
  io.write(string.format("checked %d wrong %d\n", allChecked, allWrong))
end
