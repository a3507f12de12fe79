-- The 59-byte form POST both servers answer in the benchmark.
wrk.method = "POST"
wrk.path = "/fieldhub.routines/DoPost"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "name=John+Smith&city=K%F6ln&comment=Good+day+to+you&age=427"
