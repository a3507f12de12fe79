# Sourced by benchmarks that need a PostgreSQL server: lp_pg_start makes a
# throwaway cluster in a temporary directory, served on a Unix socket there
# only, and sets LP_PG_DIR; lp_pg_uri DATABASE prints its connection URI; the
# cluster stops and goes when the shell exits. The server refuses to run as
# root, so under root it runs as "nobody".
lp_pg_start() {
  local bindir
  bindir=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  LP_PG_DIR=$(mktemp -d /tmp/lp-pg-bench-XXXXXX)
  local as=()
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody:nogroup "$LP_PG_DIR"
    as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  fi
  LP_PG_CTL=("${as[@]}" "$bindir/pg_ctl" -D "$LP_PG_DIR/data")
  "${as[@]}" "$bindir/initdb" -D "$LP_PG_DIR/data" -U postgres -A trust -E UTF8 --locale=C \
    --no-sync >"$LP_PG_DIR/initdb.log" 2>&1
  trap 'lp_pg_stop' EXIT
  "${LP_PG_CTL[@]}" -l "$LP_PG_DIR/server.log" -w -t 60 \
    -o "-c listen_addresses='' -k $LP_PG_DIR -c shared_buffers=256MB" start >/dev/null
}

lp_pg_stop() {
  [ -n "${LP_PG_DIR:-}" ] || return 0
  "${LP_PG_CTL[@]}" -m fast -w stop >/dev/null 2>&1 || true
  rm -rf "$LP_PG_DIR"
  LP_PG_DIR=
}

lp_pg_uri() { echo "postgresql://postgres@/$1?host=$LP_PG_DIR"; }

lp_pg_sql() { psql -X -q -v ON_ERROR_STOP=1 -h "$LP_PG_DIR" -U postgres -d "$1" -c "$2"; }
