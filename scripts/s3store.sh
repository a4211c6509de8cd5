#!/usr/bin/env bash
# A throw-away S3 object store for tests and benchmarks: OpenStack Swift's proxy with its S3 layer
# (s3api + tempauth), one account, one container and one object server on one device with one
# replica, and memcached; everything on 127.0.0.1, all state and configuration under DIR.
#
#   s3store.sh start DIR [WORKERS]   writes DIR/etc/*, builds the rings, starts the five processes
#                                    on free ports and waits until the S3 endpoint answers a signed
#                                    request; prints the endpoint URL and writes DIR/s3.env.
#                                    WORKERS: worker processes per Swift server (default 0: each
#                                    server is one process).
#   s3store.sh stop DIR              ends every process start recorded in DIR/run/*.pid, by pid.
#
# Credentials: access key "test:tester", secret "testing", region us-east-1, path-style only.
# Environment (optional):
#   S3STORE_CERT, S3STORE_KEY   the proxy's TLS certificate (for 127.0.0.1) and key; with
#                               S3STORE_CA_FILE, the CA that signed it. Without them a CA and a
#                               certificate are made under DIR/tls (DIR/tls/ca.pem is the CA).
#   S3STORE_START_TIMEOUT       seconds to wait for readiness (default 60)
# Needs: swift-proxy swift-account swift-container swift-object memcached, curl, openssl.
set -euo pipefail

PY=/usr/bin/python3            # Swift's own interpreter, not whatever python3 comes first on PATH
ACCESS_KEY="test:tester"
SECRET_KEY="testing"
REGION="us-east-1"
SERVERS=(account container object proxy)

die() { echo "s3store: $*" >&2; exit 1; }
say() { echo "s3store: $*" >&2; }
usage() { die "usage: $0 start DIR [WORKERS] | stop DIR"; }

# N free TCP ports on 127.0.0.1 (all held open at once, so they differ).
free_ports() {
  "$PY" - "$1" <<'EOF'
import socket, sys
socks = []
for _ in range(int(sys.argv[1])):
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    socks.append(s)
print(" ".join(str(s.getsockname()[1]) for s in socks))
EOF
}

# Swift reads /etc/swift/swift.conf whatever swift_dir says (utils.SWIFT_CONF_FILE is read when
# the storage-policy and constraints modules are imported). Both Python helpers point it at
# DIR/etc/swift.conf before anything else of Swift is imported.
LAUNCHER='# usage: launch.py SWIFT_CONF KIND-server CONF [-v]
import sys
from swift.common import utils
utils.SWIFT_CONF_FILE = sys.argv[1]
kind = sys.argv[2]
sys.argv = [sys.argv[0]] + sys.argv[3:]
from swift.common.wsgi import run_wsgi
conf_file, options = utils.parse_options()
extra = {}
if kind == "object-server":
    from swift.obj import server
    extra["global_conf_callback"] = server.global_conf_callback
sys.exit(run_wsgi(conf_file, kind, **extra, **options))
'
# Builds the three rings in one Python process (part power 8, one replica, one device d1).
RINGS='# usage: rings.py ETC_DIR ACCOUNT_PORT CONTAINER_PORT OBJECT_PORT
import sys
from swift.common import utils
utils.SWIFT_CONF_FILE = sys.argv[1] + "/swift.conf"
from swift.common.ring import RingBuilder
etc = sys.argv[1]
for kind, port in zip(("account", "container", "object"), sys.argv[2:5]):
    b = RingBuilder(8, 1, 1)
    b.add_dev({"id": 0, "region": 1, "zone": 1, "ip": "127.0.0.1", "port": int(port),
               "device": "d1", "weight": 100})
    b.rebalance()
    b.save(etc + "/" + kind + ".builder")
    b.get_ring().save(etc + "/" + kind + ".ring.gz")
'

write_backend_conf() { # kind port
  cat >"$DIR/etc/$1-server.conf" <<EOF
[DEFAULT]
bind_ip = 127.0.0.1
bind_port = $2
workers = $WORKERS
# Swift drops privileges to this user (default "swift", which cannot write under DIR).
user = $(id -un)
swift_dir = $DIR/etc
devices = $DIR/srv
mount_check = false
# A nearly full disk must not turn every PUT into 507 Insufficient Storage.
fallocate_reserve = 0
log_name = $1-server
log_level = INFO

[pipeline:main]
pipeline = healthcheck $1-server

[app:$1-server]
use = egg:swift#$1

[filter:healthcheck]
use = egg:swift#healthcheck
EOF
}

write_configs() { # ports: memcached account container object proxy
  local mc=$1 ap=$2 cp=$3 op=$4 pp=$5
  mkdir -p "$DIR/etc" "$DIR/srv/d1" "$DIR/run" "$DIR/log"
  cat >"$DIR/etc/swift.conf" <<EOF
[swift-hash]
swift_hash_path_suffix = $(od -An -N8 -tx8 /dev/urandom | tr -d ' ')
swift_hash_path_prefix = $(od -An -N8 -tx8 /dev/urandom | tr -d ' ')

[storage-policy:0]
name = s3test
default = yes

[swift-constraints]
EOF
  printf '%s\n' "$LAUNCHER" >"$DIR/etc/launch.py"
  printf '%s\n' "$RINGS" >"$DIR/etc/rings.py"
  write_backend_conf account "$ap"
  write_backend_conf container "$cp"
  write_backend_conf object "$op"
  cat >"$DIR/etc/proxy-server.conf" <<EOF
[DEFAULT]
bind_ip = 127.0.0.1
bind_port = $pp
workers = $WORKERS
user = $(id -un)
swift_dir = $DIR/etc
log_name = proxy-server
log_level = INFO
cert_file = $CERT
key_file = $KEY

[pipeline:main]
pipeline = catch_errors gatekeeper healthcheck proxy-logging cache listing_formats s3api tempauth copy slo dlo versioned_writes proxy-logging proxy-server

[app:proxy-server]
use = egg:swift#proxy
# The account AUTH_test is made by the first bucket PUT.
account_autocreate = true

[filter:s3api]
use = egg:swift#s3api
location = $REGION
# S3's own limits (Swift's defaults are 1000 parts).
max_upload_part_num = 10000
min_segment_size = 5242880

[filter:tempauth]
use = egg:swift#tempauth
# access key "test:tester", secret "testing"
user_test_tester = testing .admin

[filter:cache]
use = egg:swift#memcache
memcache_servers = 127.0.0.1:$mc

[filter:slo]
use = egg:swift#slo
max_manifest_segments = 10000

[filter:catch_errors]
use = egg:swift#catch_errors
[filter:gatekeeper]
use = egg:swift#gatekeeper
[filter:healthcheck]
use = egg:swift#healthcheck
[filter:proxy-logging]
use = egg:swift#proxy_logging
[filter:listing_formats]
use = egg:swift#listing_formats
[filter:copy]
use = egg:swift#copy
[filter:dlo]
use = egg:swift#dlo
[filter:versioned_writes]
use = egg:swift#versioned_writes
EOF
}

make_tls() {
  local t="$DIR/tls"
  mkdir -p "$t"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 7 \
    -subj "/CN=s3store test CA" -keyout "$t/ca.key" -out "$t/ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>/dev/null
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -subj "/CN=127.0.0.1" -keyout "$t/server.key" -out "$t/server.csr" 2>/dev/null
  printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=serverAuth" "subjectAltName=IP:127.0.0.1,DNS:localhost" >"$t/server.ext"
  openssl x509 -req -in "$t/server.csr" -CA "$t/ca.pem" -CAkey "$t/ca.key" -CAcreateserial \
    -days 7 -extfile "$t/server.ext" -out "$t/server.pem" 2>/dev/null
  CERT="$t/server.pem"; KEY="$t/server.key"; CA_FILE="$t/ca.pem"
}

# The kernel's start time of pid $1 (field 22 of /proc/PID/stat), to tell it from a reused pid.
start_time() { sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f20; }

# Starts "$@" in the background with output to DIR/log/NAME.log; DIR/run/NAME.pid gets
# "PID STARTTIME".
spawn() { # name cmd...
  local name=$1; shift
  "$@" </dev/null >"$DIR/log/$name.log" 2>&1 &
  echo "$! $(start_time $!)" >"$DIR/run/$name.pid"
}

# True while pid $1 is alive (not a zombie) and still the process that was started (start time $2).
ours() {
  local f
  f=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1,20) || return 1
  [ -n "$2" ] && [ "${f% *}" != Z ] && [ "${f#* }" = "$2" ]
}

# True while process $1, or any process of the group it leads, still runs (zombies do not count:
# once we exit, whatever reaps orphans here may be slow to do so).
running() {
  ps -e -o pid=,pgid=,stat= | awk -v p="$1" '($1 == p || $2 == p) && $3 !~ /^Z/ { f = 1 } END { exit !f }'
}

cmd_stop() {
  [ -d "$DIR/run" ] || { say "nothing to stop in $DIR"; return 0; }
  local f pid st left=()
  for f in "$DIR"/run/*.pid; do
    [ -e "$f" ] || continue
    read -r pid st <"$f"
    if ours "$pid" "$st"; then
      # Swift servers call setsid(), so their workers share the pid as group id: signal the
      # group where the pid leads one, else the pid alone.
      if [ "$(ps -o pgid= -p "$pid" | tr -d ' ')" = "$pid" ]; then
        kill -TERM -- "-$pid" 2>/dev/null || true
      else
        kill -TERM "$pid" 2>/dev/null || true
      fi
      left+=("$pid")
    fi
    rm -f "$f"
  done
  local deadline=$((SECONDS + 10)) alive
  while [ ${#left[@]} -gt 0 ]; do
    alive=()
    for pid in "${left[@]}"; do
      if running "$pid"; then alive+=("$pid"); fi
    done
    [ ${#alive[@]} -eq 0 ] && break
    if [ $SECONDS -ge $deadline ]; then
      for pid in "${alive[@]}"; do
        say "pid $pid did not end on TERM: KILL"
        kill -KILL -- "-$pid" 2>/dev/null || kill -KILL "$pid" 2>/dev/null || true
      done
      sleep 0.2
      break
    fi
    sleep 0.1
  done
  say "stopped"
}

# A SigV4-signed "GET /" (ListBuckets) with openssl and curl; prints the HTTP status. Proves that
# s3api, tempauth (with memcached) and the account server all answer for our credentials.
hmac_hex() { # key-spec data -> hex HMAC-SHA256
  printf '%s' "$2" | openssl dgst -sha256 -mac HMAC -macopt "$1" | sed 's/^.*= //'
}
signed_list_buckets() { # endpoint
  local endpoint=$1
  local now day host scope empty creq sts k sig
  now=$(date -u +%Y%m%dT%H%M%SZ); day=${now%%T*}; host=${endpoint#*://}
  empty=$(printf '' | sha256sum | cut -d' ' -f1)
  scope="$day/$REGION/s3/aws4_request"
  creq=$(printf 'GET\n/\n\nhost:%s\nx-amz-content-sha256:%s\nx-amz-date:%s\n\n%s\n%s' \
    "$host" "$empty" "$now" "host;x-amz-content-sha256;x-amz-date" "$empty")
  sts=$(printf 'AWS4-HMAC-SHA256\n%s\n%s\n%s' "$now" "$scope" \
    "$(printf '%s' "$creq" | sha256sum | cut -d' ' -f1)")
  k=$(hmac_hex "key:AWS4$SECRET_KEY" "$day")
  k=$(hmac_hex "hexkey:$k" "$REGION"); k=$(hmac_hex "hexkey:$k" s3)
  k=$(hmac_hex "hexkey:$k" aws4_request); sig=$(hmac_hex "hexkey:$k" "$sts")
  curl -s -o /dev/null -w '%{http_code}' --max-time 5 --noproxy '*' "${CURL_TLS[@]}" \
    -H "x-amz-date: $now" -H "x-amz-content-sha256: $empty" \
    -H "Authorization: AWS4-HMAC-SHA256 Credential=$ACCESS_KEY/$scope, SignedHeaders=host;x-amz-content-sha256;x-amz-date, Signature=$sig" \
    "$endpoint/" 2>/dev/null || true
}

# The HTTP status of a plain GET; exits non-zero if nothing answered.
http_code() { curl -s -o /dev/null -w '%{http_code}' --max-time 2 --noproxy '*' "$1" 2>/dev/null; }

wait_ready() { # endpoint account-port container-port object-port
  local endpoint=$1 deadline=$((SECONDS + ${S3STORE_START_TIMEOUT:-60})) s port ready
  shift
  while [ $SECONDS -lt $deadline ]; do
    for s in memcached "${SERVERS[@]}"; do
      kill -0 "$(cut -d' ' -f1 "$DIR/run/$s.pid")" 2>/dev/null || {
        tail -n 20 "$DIR/log/$s.log" >&2; cmd_stop; die "$s exited during start (log: $DIR/log/$s.log)"; }
    done
    ready=1
    for port in "$@"; do
      [ "$(http_code "http://127.0.0.1:$port/healthcheck")" = 200 ] || { ready=0; break; }
    done
    if [ $ready = 1 ] && [ "$(signed_list_buckets "$endpoint")" = 200 ]; then return 0; fi
    sleep 0.1
  done
  for s in "${SERVERS[@]}"; do say "--- $s.log"; tail -n 10 "$DIR/log/$s.log" >&2; done
  cmd_stop
  die "not ready after ${S3STORE_START_TIMEOUT:-60}s"
}

cmd_start() {
  local cmd f pid st
  for cmd in "$PY" swift-proxy-server swift-account-server swift-container-server \
    swift-object-server memcached curl openssl; do
    command -v "$cmd" >/dev/null ||
      die "$cmd not found (scripts/deps.sh test installs swift-proxy swift-account swift-container swift-object memcached)"
  done
  for f in "$DIR"/run/*.pid; do   # pid files of processes that are gone are stale: ignored
    [ -e "$f" ] || continue
    read -r pid st <"$f"
    ! ours "$pid" "$st" || die "$DIR already has running processes: stop it first"
  done
  mkdir -p "$DIR"
  DIR=$(cd "$DIR" && pwd)
  rm -rf "${DIR:?}/etc" "$DIR/srv" "$DIR/log" "$DIR/run" "$DIR/tls" "$DIR/s3.env"

  if [ -n "${S3STORE_CERT:-}" ]; then
    CERT=$S3STORE_CERT; KEY=${S3STORE_KEY:?S3STORE_KEY must come with S3STORE_CERT}
    CA_FILE=${S3STORE_CA_FILE:-}
  else
    make_tls
  fi
  CURL_TLS=(-k)
  [ -n "$CA_FILE" ] && CURL_TLS=(--cacert "$CA_FILE")

  local mc ap cp op pp
  read -r mc ap cp op pp < <(free_ports 5)
  write_configs "$mc" "$ap" "$cp" "$op" "$pp"
  "$PY" "$DIR/etc/rings.py" "$DIR/etc" "$ap" "$cp" "$op" >"$DIR/log/rings.log" 2>&1 ||
    { cat "$DIR/log/rings.log" >&2; die "building the rings failed"; }

  # memcached refuses to run as root without -u; -U 0: no UDP.
  spawn memcached memcached -l 127.0.0.1 -p "$mc" -U 0 -u "$(id -un)" -m 64
  local s
  for s in "${SERVERS[@]}"; do
    # -v: log to the console (the servers' syslog goes nowhere here)
    spawn "$s" "$PY" "$DIR/etc/launch.py" "$DIR/etc/swift.conf" "$s-server" "$DIR/etc/$s-server.conf" -v
  done
  local endpoint="https://127.0.0.1:$pp"
  wait_ready "$endpoint" "$ap" "$cp" "$op"

  cat >"$DIR/s3.env" <<EOF
S3_ENDPOINT=$endpoint
S3_CA_FILE=$CA_FILE
S3_ACCESS_KEY=$ACCESS_KEY
S3_SECRET_KEY=$SECRET_KEY
S3_REGION=$REGION
EOF
  echo "$endpoint"
}

[ $# -ge 2 ] || usage
DIR=$2
case "$1" in
  start)
    [ $# -le 3 ] || usage
    WORKERS=${3:-0}
    [[ "$WORKERS" =~ ^[0-9]+$ ]] || die "WORKERS must be a number"
    cmd_start
    ;;
  stop)
    [ $# -eq 2 ] || usage
    [ -d "$DIR" ] || die "no such folder: $DIR"
    DIR=$(cd "$DIR" && pwd)
    cmd_stop
    ;;
  *) usage ;;
esac
