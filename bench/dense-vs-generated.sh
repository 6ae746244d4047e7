#!/bin/bash
# Measures, in one run, dense pages against generated pages of the same size:
# label placement, SVG conversion, the viewer (opening, frames, switches of
# labels, memory) and --dump against xmllint. Every comparison runs its two
# sides in turns, so that the ratios hold on a loaded machine.
#
#   bench/dense-vs-generated.sh [BUILD_DIR] [WORK_DIR]
#
# BUILD_DIR must be configured with -DMARULA_BENCH=ON (default: build);
# WORK_DIR keeps the generated nets between runs (default:
# /tmp/marula-dense). Needs python3, xmllint and GNU time.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
work=${2:-/tmp/marula-dense}
corpus="$here/../../shared/corpus"
mkdir -p "$work"

for program in bench/bench_labels bench/bench_convert bench/bench_frames marula-convert; do
    if [ ! -x "$build/$program" ]; then
        echo "$build/$program is missing: configure with -DMARULA_BENCH=ON and build" >&2
        exit 2
    fi
done
for tool in xmllint /usr/bin/time python3; do
    command -v "$tool" > /dev/null || { echo "$tool is needed" >&2; exit 2; }
done

# NAME NODE_PAIRS [DENSIFY_ARGS...]: a generated page, or with DENSIFY_ARGS
# the same pulled together (nodes closer than their labels) with hubs.
make_net() {
    local name=$1 pairs=$2
    shift 2
    [ -s "$work/$name.pnml" ] && return
    if [ "$#" -eq 0 ]; then
        python3 "$here/gen_net.py" "$pairs" --no-dot -o "$work/$name"
    else
        python3 "$here/gen_net.py" "$pairs" --spacing 40 --no-dot -o "$work/$name"
        python3 "$here/densify.py" "$work/$name.pnml" "$@"
    fi
}

echo "== making the nets in $work"
make_net gen65k 32500
make_net dense65k 32500 --hubs 5 --arcs-per-hub 4000
make_net gen98k 49000
make_net dense98k 49000 --hubs 5 --arcs-per-hub 4000
make_net gen200k 100000
make_net dense200k 100000 --hubs 20 --arcs-per-hub 3000

echo
echo "== label placement, per label (CPU of the placing thread, in turns)"
"$build/bench/bench_labels" "$work/dense98k.pnml" --no-scan --reference "$work/gen98k.pnml" --rounds 3

echo
echo "== SVG conversion of the largest page, each in a process of its own (CPU, peak memory)"
"$build/bench/bench_convert" --svg-processes --rounds 2 "$work/gen98k.pnml" "$work/dense98k.pnml"

echo
echo "== the viewer, 98,000 nodes (one process per file and run, in turns)"
"$build/bench/bench_frames" "$work/gen98k.pnml" "$work/dense98k.pnml" --runs 2

echo
echo "== the viewer, 200,000 nodes"
"$build/bench/bench_frames" "$work/gen200k.pnml" "$work/dense200k.pnml" --runs 1

echo
echo "== --dump against xmllint --stream (user + system CPU seconds, peak MiB; five rounds in turns)"
dump_inputs=("$work/gen65k.pnml" "$work/dense65k.pnml")
[ -s "$corpus/mcc-joinfree-pt5000.pnml" ] && dump_inputs+=("$corpus/mcc-joinfree-pt5000.pnml")
for input in "${dump_inputs[@]}"; do
    for round in 1 2 3 4 5; do
        xml=$( { /usr/bin/time -f "%U %S %M" xmllint --stream --noout "$input" > /dev/null; } 2>&1 | tail -1)
        dump=$( { /usr/bin/time -f "%U %S %M" "$build/marula-convert" --dump "$input" > /dev/null; } 2>&1 | tail -1)
        echo "$xml $dump"
    done | python3 -c '
import statistics, sys
name = sys.argv[1]
rows = [[float(v) for v in line.split()] for line in sys.stdin if line.strip()]
xml = [r[0] + r[1] for r in rows]
dump = [r[3] + r[4] for r in rows]
for r in rows:
    print(f"  {name}: xmllint {r[0] + r[1]:.2f} s {r[2] / 1024:.0f} MiB; dump {r[3] + r[4]:.2f} s {r[5] / 1024:.0f} MiB")
mx, md = statistics.median(xml), statistics.median(dump)
print(f"{name}: xmllint {mx:.2f} s ({min(xml):.2f}-{max(xml):.2f}), dump {md:.2f} s ({min(dump):.2f}-{max(dump):.2f}), dump / xmllint {md / mx:.1f}")
' "$(basename "$input")"
done
