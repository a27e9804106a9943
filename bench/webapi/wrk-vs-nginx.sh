#!/usr/bin/env bash
# /v1/candles (5000 rows) and /v1/prices under wrk, beside nginx serving the same bytes as
# static files in the same run: the API's pace against a static server's.
#
#   bench/webapi/wrk-vs-nginx.sh            # Release build in build-release
#   BUILD_DIR=build DURATION=20s bench/webapi/wrk-vs-nginx.sh
#
# Needs wrk and nginx (Debian: apt-get install wrk nginx-light). Both servers run one thread
# of work each: the API on its GUI thread (with the session's own threads behind it), nginx
# with one worker. wrk: 2 threads, 16 keep-alive connections.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build-release}
duration=${DURATION:-10s}
threads=${THREADS:-2}
connections=${CONNECTIONS:-16}
rounds=${ROUNDS:-2}
serve="$build/bench/webapi/webapi_serve"

for tool in wrk nginx curl; do
  command -v "$tool" >/dev/null || { echo "wrk-vs-nginx: $tool is missing (apt-get install wrk nginx-light curl)" >&2; exit 2; }
done
if [ ! -x "$serve" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTOREL_BUILD_TESTS=OFF -DVANTOREL_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j3 --target webapi_serve
fi

work=$(mktemp -d)
serve_pid=""
nginx_pid=""
cleanup() {
  [ -n "$serve_pid" ] && kill "$serve_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

QT_QPA_PLATFORM=offscreen "$serve" --port 0 >"$work/serve.out" 2>"$work/serve.err" &
serve_pid=$!
for _ in $(seq 1 200); do
  grep -q '^listening' "$work/serve.out" 2>/dev/null && break
  sleep 0.1
done
api_port=$(awk '/^listening/ {print $2}' "$work/serve.out")
[ -n "$api_port" ] || { echo "wrk-vs-nginx: the API did not start" >&2; cat "$work/serve.err" >&2; exit 1; }

candles="/v1/candles?instrument=EUR%2FUSD&interval=60&count=5000"
prices="/v1/prices"
mkdir -p "$work/www/v1"
# The bytes of the answers as they go over the wire (chunk framing kept).
curl -s --raw -o "$work/www/v1/candles" "http://127.0.0.1:$api_port$candles"
curl -s --raw -o "$work/www/v1/prices" "http://127.0.0.1:$api_port$prices"

# nginx's worker may run as another user.
chmod -R a+rX "$work"

nginx_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$work/nginx.conf" <<EOF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  keepalive_requests 1000000;
  client_body_temp_path $work/tmp-body;
  proxy_temp_path $work/tmp-proxy;
  fastcgi_temp_path $work/tmp-fastcgi;
  uwsgi_temp_path $work/tmp-uwsgi;
  scgi_temp_path $work/tmp-scgi;
  default_type application/json;
  server {
    listen 127.0.0.1:$nginx_port;
    root $work/www;
  }
}
EOF
nginx -c "$work/nginx.conf" -p "$work" &
nginx_pid=$!
for _ in $(seq 1 50); do
  curl -s -o /dev/null "http://127.0.0.1:$nginx_port/v1/prices" && break
  sleep 0.1
done

# Requests per second, p50 and p99 in ms, from one wrk run.
measure() {
  local out
  out=$(wrk -t"$threads" -c"$connections" -d"$duration" --latency "$1")
  local rps p50 p99
  rps=$(awk '/^Requests\/sec/ {print $2}' <<<"$out")
  p50=$(awk '$1=="50%" {print $2}' <<<"$out")
  p99=$(awk '$1=="99%" {print $2}' <<<"$out")
  local errors
  errors=$(awk '/Non-2xx|Socket errors/ {print}' <<<"$out" | tr '\n' ' ')
  echo "$rps $(to_ms "$p50") $(to_ms "$p99") $errors"
}

to_ms() {
  awk -v v="$1" 'BEGIN {
    if (v ~ /us$/) { sub(/us$/, "", v); printf "%.3f", v / 1000 }
    else if (v ~ /ms$/) { sub(/ms$/, "", v); printf "%.3f", v }
    else if (v ~ /s$/) { sub(/s$/, "", v); printf "%.3f", v * 1000 }
    else printf "%s", v }'
}

echo "load average before: $(cat /proc/loadavg)"
echo "bytes: candles $(stat -c %s "$work/www/v1/candles"), prices $(stat -c %s "$work/www/v1/prices")"
echo "wrk -t$threads -c$connections -d$duration, $rounds rounds"
for round in $(seq 1 "$rounds"); do
  for what in candles prices; do
    path=${!what}
    read -r n_rps n_p50 n_p99 n_err <<<"$(measure "http://127.0.0.1:$nginx_port/v1/$what")"
    read -r a_rps a_p50 a_p99 a_err <<<"$(measure "http://127.0.0.1:$api_port$path")"
    ratio=$(awk -v a="$a_rps" -v n="$n_rps" 'BEGIN { printf "%.2f", a / n }')
    printf '%s round %d: API %s req/s p50 %s ms p99 %s ms %s| nginx %s req/s p50 %s ms p99 %s ms %s| API/nginx %sx | load %s\n' \
      "$what" "$round" "$a_rps" "$a_p50" "$a_p99" "$a_err" "$n_rps" "$n_p50" "$n_p99" "$n_err" "$ratio" \
      "$(cut -d' ' -f1-3 /proc/loadavg)"
  done
done
echo "load average after: $(cat /proc/loadavg)"
