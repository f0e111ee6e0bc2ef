-- wrk script: GET one document with the Authorization header from AUTH.
local auth = os.getenv("AUTH")
wrk.headers["Authorization"] = auth
