#!/bin/bash
# Side-by-side speed of sorvik-publish and the programs its users would pick instead,
# printed as ratios of medians over interleaved rounds:
#   - `serve` (the example workspace's home page, rendered on every request) beside
#     `hugo server` serving the same page, wrk at 1, 64 and 256 connections, with p99;
#   - `web` (one static file) beside nginx, wrk at 1, 64 and 256 connections;
#   - the 10 000-item list page beside Nunjucks and Jinja2 (same data, escaping on);
#   - bench_render beside the same benchmark of a baseline build (when one is given).
#
# Usage: bench/peers.sh KIT_DIR
#   KIT_DIR holds peers/list-page (list.html, list.j2, gen_items.py, bench_*.{py,js}),
#   peers/serve (hugosite/, nginx.conf.in) and gen_corpus.py.
#
# It installs nothing. It needs on PATH: wrk, hugo, nginx, node (with nunjucks 3.2.4
# reachable, e.g. NODE_PATH=<dir>/node_modules), python3 with jinja2, curl, taskset;
# and a Release build of this repository (BUILD, default build/).
#
# Settings (environment):
#   BUILD=build           the build folder of this repository
#   BASELINE_BUILD=       a build folder of an earlier commit for the bench_render ratio
#   ROUNDS=3              interleaved rounds
#   DURATION=10s          each wrk run
#   SERVER_CPUS=0-3       CPUs of the servers (all of them, one at a time)
#   LOAD_CPUS=4-7         CPUs of wrk and of the in-process render timings
#   WRK_THREADS=4
set -euo pipefail

kit=${1:?usage: bench/peers.sh KIT_DIR}
kit=$(cd "$kit" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${BUILD:-$root/build}" && pwd)
baseline=${BASELINE_BUILD:-}
rounds=${ROUNDS:-3}
duration=${DURATION:-10s}
server_cpus=${SERVER_CPUS:-0-3}
load_cpus=${LOAD_CPUS:-4-7}
wrk_threads=${WRK_THREADS:-4}
program=$build/sorvik-publish/sorvik-publish

for tool in wrk hugo nginx node python3 curl taskset; do
    command -v "$tool" >/dev/null || { echo "peers.sh: $tool is not on PATH" >&2; exit 2; }
done
node -e 'require("nunjucks")' 2>/dev/null || { echo "peers.sh: node cannot load nunjucks (set NODE_PATH)" >&2; exit 2; }
python3 -c 'import jinja2' 2>/dev/null || { echo "peers.sh: python3 has no jinja2" >&2; exit 2; }
[ -x "$program" ] || { echo "peers.sh: no $program (build first)" >&2; exit 2; }

work=$(mktemp -d /tmp/sorvik-peers.XXXXXX)
chmod 755 "$work"  # nginx workers run as another user
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
results=$work/results.txt
: >"$results"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

wait_http() {
    for _ in $(seq 1 300); do
        curl -fsS -o /dev/null "$1" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "peers.sh: $1 does not answer" >&2
    exit 1
}

# One wrk run; appends "KEY rps p99_ms" to the results.
measure() {
    local key=$1 url=$2 conns=$3 out threads=$wrk_threads
    [ "$conns" -lt "$threads" ] && threads=$conns
    out=$(taskset -c "$load_cpus" wrk -t"$threads" -c"$conns" -d"$duration" --latency "$url")
    python3 - "$key" "$out" >>"$results" <<'EOF'
import re, sys
key, text = sys.argv[1], sys.argv[2]
rps = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
m = re.search(r"^\s+99%\s+([\d.]+)(us|ms|s)\s*$", text, re.M)
scale = {"us": 1e-3, "ms": 1.0, "s": 1e3}
p99 = float(m.group(1)) * scale[m.group(2)] if m else float("nan")
errors = re.search(r"Non-2xx or 3xx responses: (\d+)", text)
if errors:
    sys.stderr.write(f"{key}: {errors.group(1)} failed answers\n")
print(key, rps, p99)
EOF
}

# ---- servers --------------------------------------------------------------------
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"

cp -r "$root/examples/blog" "$work/blog"
serve_port=$(free_port)
(cd "$work/blog" && exec taskset -c "$server_cpus" "$program" serve --listen "127.0.0.1:$serve_port" >/dev/null 2>&1) &
pids+=($!)
serve_url=http://127.0.0.1:$serve_port/index.html

cp -r "$kit/peers/serve/hugosite" "$work/hugosite"
chmod -R u+w "$work/hugosite"
hugo_port=$(free_port)
(cd "$work/hugosite" && exec taskset -c "$server_cpus" hugo server --port "$hugo_port" --bind 127.0.0.1 \
    --disableLiveReload >/dev/null 2>&1) &
pids+=($!)
hugo_url=http://127.0.0.1:$hugo_port/

mkdir -p "$work/static" "$work/nginx/logs" "$work/nginx/tmp"
cp "$root/examples/blog/theme/dev/assets/css/site.css" "$work/static/site.css"
web_port=$(free_port)
(exec taskset -c "$server_cpus" "$program" web --work-dir "$work/static" --listen "127.0.0.1:$web_port" \
    >/dev/null 2>&1) &
pids+=($!)
web_url=http://127.0.0.1:$web_port/site.css

nginx_port=$(free_port)
sed -e "s|@WORK@|$work|g" -e "s|listen 127.0.0.1:[0-9]*;|listen 127.0.0.1:$nginx_port;|" \
    "$kit/peers/serve/nginx.conf.in" >"$work/nginx/nginx.conf"
(exec taskset -c "$server_cpus" nginx -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" >/dev/null 2>&1) &
pids+=($!)
nginx_url=http://127.0.0.1:$nginx_port/site.css

for url in "$serve_url" "$hugo_url" "$web_url" "$nginx_url"; do wait_http "$url"; done
echo "page bytes: serve $(curl -fsS "$serve_url" | wc -c), hugo $(curl -fsS "$hugo_url" | wc -c);" \
    "static file bytes: web $(curl -fsS "$web_url" | wc -c), nginx $(curl -fsS "$nginx_url" | wc -c)"
for url in "$serve_url" "$hugo_url" "$web_url" "$nginx_url"; do
    taskset -c "$load_cpus" wrk -t"$wrk_threads" -c64 -d2s "$url" >/dev/null
done

# ---- list page --------------------------------------------------------------------
list=$kit/peers/list-page
python3 "$list/gen_items.py" 10000 "$work/items.json"
list_ours() {
    SORVIK_BENCH_ITEMS=$work/items.json SORVIK_BENCH_LIST_PAGE=$list/list.html taskset -c "${load_cpus%%[-,]*}" \
        "$build/template-engine/bench_list_page" --benchmark_repetitions=10 --benchmark_report_aggregates_only=true \
        --benchmark_format=json 2>/dev/null |
        python3 -c 'import json,sys; d=json.load(sys.stdin); print("list_ours", [b["real_time"] for b in d["benchmarks"] if b.get("aggregate_name")=="median"][0])'
}
list_peer() {
    local key=$1; shift
    taskset -c "${load_cpus%%[-,]*}" "$@" "$work/items.json" "$list/list.j2" 10 |
        python3 -c "import json,sys; print('$key', json.load(sys.stdin)['render_median_ms'])"
}
render_bench() {
    local key=$1 dir=$2
    taskset -c "${load_cpus%%[-,]*}" "$dir/template-engine/bench_render" --benchmark_filter='BM_RenderList$' \
        --benchmark_repetitions=5 --benchmark_report_aggregates_only=true --benchmark_format=json 2>/dev/null |
        python3 -c "import json,sys; d=json.load(sys.stdin); print('$key', [b['real_time'] for b in d['benchmarks'] if b.get('aggregate_name')=='median'][0])"
}

# ---- interleaved rounds ------------------------------------------------------------
for round in $(seq 1 "$rounds"); do
    echo "round $round of $rounds (load $(cut -d' ' -f1 /proc/loadavg))"
    for c in 1 64 256; do
        if [ $((round % 2)) -eq 1 ]; then
            measure "serve_c$c" "$serve_url" "$c"; measure "hugo_c$c" "$hugo_url" "$c"
            measure "web_c$c" "$web_url" "$c"; measure "nginx_c$c" "$nginx_url" "$c"
        else
            measure "hugo_c$c" "$hugo_url" "$c"; measure "serve_c$c" "$serve_url" "$c"
            measure "nginx_c$c" "$nginx_url" "$c"; measure "web_c$c" "$web_url" "$c"
        fi
    done
    list_ours >>"$results"
    list_peer list_nunjucks node "$list/bench_nunjucks.js" >>"$results"
    list_peer list_jinja2 python3 "$list/bench_jinja2.py" >>"$results"
    render_bench render_ours "$build" >>"$results"
    [ -n "$baseline" ] && render_bench render_baseline "$baseline" >>"$results"
done

# ---- ratios of medians -----------------------------------------------------------------
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$results" <<'EOF'
import statistics, sys
vals, p99 = {}, {}
for line in open(sys.argv[1]):
    parts = line.split()
    vals.setdefault(parts[0], []).append(float(parts[1]))
    if len(parts) > 2:
        p99.setdefault(parts[0], []).append(float(parts[2]))
med = {k: statistics.median(v) for k, v in vals.items()}
mp99 = {k: statistics.median(v) for k, v in p99.items()}
print(f"\n{'work':<28}{'ours':>12}{'peer':>12}{'ratio':>8}{'target':>8}   p99 ours / peer")
for c in (1, 64, 256):
    for ours, peer, target in (("serve", "hugo", 1.0), ("web", "nginx", 0.8)):
        o, p = med[f"{ours}_c{c}"], med[f"{peer}_c{c}"]
        print(f"{ours + ' vs ' + peer + f' c{c} req/s':<28}{o:>12.0f}{p:>12.0f}{o / p:>8.2f}{target:>8.2f}"
              f"   {mp99[f'{ours}_c{c}']:.2f} / {mp99[f'{peer}_c{c}']:.2f} ms")
o = med["list_ours"]
for peer, target in (("nunjucks", 4.0), ("jinja2", 8.0)):
    p = med[f"list_{peer}"]
    print(f"{'list page vs ' + peer + ' ms':<28}{o:>12.2f}{p:>12.2f}{p / o:>7.2f}x{target:>7.1f}x")
if "render_baseline" in med:
    o, p = med["render_ours"], med["render_baseline"]
    print(f"{'bench_render vs baseline ms':<28}{o:>12.2f}{p:>12.2f}{p / o:>7.2f}x{1.0:>7.1f}x")
else:
    print(f"{'bench_render ms':<28}{med['render_ours']:>12.2f}   (set BASELINE_BUILD for a ratio)")
EOF
