#!/usr/bin/env bash
# scripts/test runs every stage even when one fails, and ends with a list of
# each stage as ran ok, failed or not run; its exit status is non-zero when
# any failed. Run on a scratch copy of the tree in which cmake, ctest and
# the stage scripts are stand-ins that log their call and fail on demand.
#
#   test_script_test.sh SOURCE_DIR
set -u
source=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=
fail() { echo "FAIL: $*"; failed=1; }

tree=$work/tree
mkdir -p "$tree/scripts" "$tree/fuzz" "$work/bin"
cp "$source/scripts/test" "$tree/scripts/test"
# A stand-in logs its name and arguments and fails when its log line
# matches $FAIL_WHEN (an extended regular expression).
stand_in() {
  cat >"$1" <<'STUB'
#!/usr/bin/env bash
line="$(basename "$0") $*"
echo "$line" >>"$STAND_IN_LOG"
if [ -n "${FAIL_WHEN:-}" ] && [[ $line =~ $FAIL_WHEN ]]; then echo "$line: failing as asked" >&2; exit 3; fi
exit 0
STUB
  chmod +x "$1"
}
stand_in "$work/bin/cmake"
stand_in "$work/bin/ctest"
stand_in "$tree/scripts/check_packages"
stand_in "$tree/scripts/test-windows"
stand_in "$tree/scripts/count_testdata_skips"
stand_in "$tree/fuzz/run"

# run CASE FAIL_WHEN: runs the copy; sets out, code and calls.
run() {
  : >"$work/$1.log"
  out=$(cd "$work" && PATH="$work/bin:$PATH" STAND_IN_LOG="$work/$1.log" FAIL_WHEN="$2" \
    bash "$tree/scripts/test" 2>&1)
  code=$?
  calls=$(cat "$work/$1.log")
}
# expect_stage NAME OUTCOME-PATTERN: the closing list gives that stage so.
expect_stage() {
  grep -Eq "^  $1 +$2" <<<"$out" || fail "$case: stage '$1' not listed as '$2' in:
$(sed -n '/^scripts\/test: stages/,$p' <<<"$out")"
}

case=all-pass
run "$case" ''
[ "$code" = 0 ] || fail "$case: exit $code"
for stage in "normal build" "normal tests" "package checks" "Windows" "sanitizer build" "sanitizer tests" "fuzzing"; do
  expect_stage "$stage" "ran ok"
done

# The failure of the first report: a failing test of the normal build.
# Everything after it still runs.
case=normal-tests-fail
run "$case" '^ctest --test-dir build '
[ "$code" != 0 ] || fail "$case: exit 0 although the normal tests failed"
expect_stage "normal tests" "FAILED"
for stage in "package checks" "Windows" "sanitizer build" "sanitizer tests" "fuzzing"; do expect_stage "$stage" "ran ok"; done
grep -q '^run ' <<<"$calls" || fail "$case: fuzzing did not run"
grep -q '^test-windows ' <<<"$calls" || fail "$case: the Windows step did not run"

# A build that fails: its tests cannot run and are listed as not run; the
# other build and fuzzing still run.
case=normal-build-fails
run "$case" '^cmake --build build '
[ "$code" != 0 ] || fail "$case: exit 0 although the build failed"
expect_stage "normal build" "FAILED"
for stage in "normal tests" "package checks" "Windows"; do expect_stage "$stage" "NOT RUN"; done
grep -q '^ctest --test-dir build ' <<<"$calls" && fail "$case: the tests of a failed build ran"
expect_stage "sanitizer tests" "ran ok"
expect_stage "fuzzing" "ran ok"

case=fuzzing-fails
run "$case" '^run '
[ "$code" != 0 ] || fail "$case: exit 0 although fuzzing failed"
expect_stage "fuzzing" "FAILED"
expect_stage "sanitizer tests" "ran ok"

[ -z "$failed" ] || exit 1
echo "PASS: every stage runs, and the list at the end tells each stage's result"
