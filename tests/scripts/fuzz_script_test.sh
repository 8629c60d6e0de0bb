#!/usr/bin/env bash
# fuzz/run says "ok" only of a target that got past its seeds and fuzzed; one
# whose time went on its seeds alone is reported as such and fails the run,
# as a crash does. Run on a scratch copy of fuzz/run whose targets are
# stand-ins writing what libFuzzer writes in each case.
#
#   fuzz_script_test.sh SOURCE_DIR
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=
fail() { echo "FAIL: $*"; failed=1; }

tree=$work/tree
mkdir -p "$tree/fuzz/seeds" "$tree/fuzz/out/build" "$tree/tests/fixtures" "$work/bin"
cp "$source/fuzz/run" "$tree/fuzz/run"
printf 'BM' >"$tree/fuzz/seeds/a.bmp"
printf 'GIF89a' >"$tree/fuzz/seeds/b.gif"
printf '\n\5\1' >"$tree/fuzz/seeds/c.pcx"
# The build and the symbolizer fuzz/run looks for, as stand-ins.
for tool in cmake llvm-symbolizer; do
  printf '#!/bin/sh\nexit 0\n' >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done

# The stand-ins: libFuzzer's log lines (to stderr, as it writes them) for a
# run that fuzzed, one that ran out of time on its seeds, and one that
# found a crash.
target() {
  printf '#!/bin/sh\n%s\n' "$2" >"$tree/fuzz/out/build/fuzz_$1"
  chmod +x "$tree/fuzz/out/build/fuzz_$1"
}
# fuzzer TARGET RUNS PEAK_MB LINE...: a stand-in that logs LINE... and then
# the statistics libFuzzer ends with: RUNS runs in all, PEAK_MB at the peak.
fuzzer() {
  local name=$1 runs=$2 peak=$3 log
  shift 3
  log=$(printf '%s\n' "$@" "stat::number_of_executed_units: $runs" "stat::peak_rss_mb:              $peak")
  target "$name" "cat >&2 <<'LOG'
$log
LOG"
}
fuzzer decode_bmp 4000 40 \
  'INFO: seed corpus: files: 1 min: 2b max: 2b total: 2b rss: 30Mb' \
  $'#2\tINITED cov: 40 ft: 41 corp: 1/2b exec/s: 0 rss: 31Mb' \
  $'#4000\tDONE   cov: 90 ft: 120 corp: 9/80b lim: 4 exec/s: 2000 rss: 40Mb'
fuzzer decode_gif 1 31 \
  'INFO: seed corpus: files: 1 min: 6b max: 6b total: 6b rss: 30Mb' \
  $'#1\tpulse  cov: 10 ft: 11 exec/s: 0 rss: 31Mb' \
  'Done 1 runs in 1 second(s)'
# As icon_set did with the third-party pictures: the seeds took all the
# time and more, and libFuzzer stopped as soon as it had run them.
fuzzer decode_png 421 359 \
  'INFO: seed corpus: files: 420 min: 4b max: 228952b total: 3234342b rss: 32Mb' \
  $'#421\tINITED cov: 1990 ft: 6026 corp: 298/1156Kb exec/s: 3 rss: 359Mb' \
  $'#421\tDONE   cov: 1990 ft: 6026 corp: 298/1156Kb lim: 65536 exec/s: 3 rss: 359Mb' \
  'Done 421 runs in 131 second(s)'
target decode_pcx 'echo "==1==ERROR: AddressSanitizer: heap-buffer-overflow" >&2; echo "SUMMARY: AddressSanitizer" >&2; exit 1'

# run TARGET...: sets out and code.
run() {
  out=$(PATH="$work/bin:$PATH" YZICON_TESTDATA_DIR="$work/none" bash "$tree/fuzz/run" 1 "$@" 2>&1)
  code=$?
}
# line TARGET: its line of the closing summary.
line() { grep -E "^$1 " <<<"$out" | tail -1; }

run decode_bmp
[ "$code" = 0 ] || fail "a target that fuzzed failed the run (exit $code): $out"
[[ $(line decode_bmp) =~ ^decode_bmp\ +ok\ +3998\ execs\ fuzzing ]] ||
  fail "decode_bmp: '$(line decode_bmp)', expected ok with 3998 runs after its seeds"

run decode_bmp decode_gif
[ "$code" != 0 ] || fail "exit 0 although decode_gif never got past its seeds"
[[ $(line decode_gif) =~ ^decode_gif\ +UNFUZZED\ +0\ execs\ fuzzing ]] ||
  fail "decode_gif: '$(line decode_gif)', expected UNFUZZED with no run after its seeds"
grep -q "decode_gif did not get past its seeds" <<<"$out" || fail "no word on why decode_gif did not fuzz: $out"
[[ $(line decode_bmp) =~ ^decode_bmp\ +ok ]] || fail "decode_bmp: '$(line decode_bmp)' beside an unfuzzed target"

run decode_png
[ "$code" != 0 ] || fail "exit 0 although decode_png ran its seeds and nothing after them"
[[ $(line decode_png) =~ ^decode_png\ +UNFUZZED\ +0\ execs\ fuzzing\ +421\ on\ seeds ]] ||
  fail "decode_png: '$(line decode_png)', expected UNFUZZED with its 421 runs on seeds"

run decode_pcx
[ "$code" != 0 ] || fail "exit 0 although decode_pcx crashed"
[[ $(line decode_pcx) =~ ^decode_pcx\ +FAILED ]] || fail "decode_pcx: '$(line decode_pcx)', expected FAILED"

[ -z "$failed" ] || exit 1
echo "PASS: ok only for targets that fuzzed; unfuzzed and crashed targets reported and failing the run"
