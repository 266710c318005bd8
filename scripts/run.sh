#!/usr/bin/env bash
# Installs what is missing, builds, starts the local backend with the demo data,
# writes a .env pointing at it and starts the app. The backend stops with the app.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target velmo velmo_local_backend

port=${VELMO_BACKEND_PORT:-8080}
appointment_token=${APPOINTMENT_TOKEN:-local-appointment-token}
state_dir=$(mktemp -d)
cleanup() {
  if [ -n "${backend_pid:-}" ]; then kill "$backend_pid" 2>/dev/null || true; wait "$backend_pid" 2>/dev/null || true; fi
  rm -rf "$state_dir"
}
trap cleanup EXIT INT TERM

build/release/tools/local_backend/velmo_local_backend \
  --port "$port" \
  --data tools/local_backend/demo_data.json \
  --claims tools/local_backend/demo_claims.json \
  --appointment-token "$appointment_token" \
  --state-dir "$state_dir" \
  --shift-dates \
  --generate-open-claims "${VELMO_GENERATE_OPEN_CLAIMS:-0}" &
backend_pid=$!

for _ in $(seq 1 50); do
  if curl -s -o /dev/null "http://127.0.0.1:$port/api/fetch-all-investigators"; then break; fi
  sleep 0.1
done

cat > "$root/.env" <<ENV
BASE_URL=http://127.0.0.1:$port
APPOINTMENT_TOKEN=$appointment_token
UPDATE_FEED_URL=http://127.0.0.1:$port/updates/app-archive.json
ENV
echo "Wrote $root/.env (backend at http://127.0.0.1:$port). Demo users: see README.md."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting the app under Xvfb."
  xvfb-run -a -s "-screen 0 1440x900x24" build/release/src/velmo
else
  build/release/src/velmo
fi
