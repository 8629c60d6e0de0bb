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
# Tools every machine has: the list of what the stages call is its own case.
echo "bash bash" >"$tree/scripts/test-tools"
# A stand-in logs its name and arguments, leaves a file in the temporary
# folder it was given, and fails when its log line matches $FAIL_WHEN (an
# extended regular expression); when it matches $INTERRUPT_WHEN, it sends
# $INTERRUPT_SIGNAL to its process group (Ctrl-C) or to the test command
# alone (as a CI runner may).
stand_in() {
  cat >"$1" <<'STUB'
#!/usr/bin/env bash
line="$(basename "$0") $*"
echo "$line" >>"$STAND_IN_LOG"
mktemp "${TMPDIR:-/tmp}/left-by-$(basename "$0").XXXXXX" >/dev/null
if [ -n "${INTERRUPT_WHEN:-}" ] && [[ $line =~ $INTERRUPT_WHEN ]]; then
  # Ctrl-C reaches the whole group; a test runner that handles it ends with
  # a status of its own rather than by the signal.
  case $INTERRUPT_SIGNAL in INT) trap 'exit 8' INT; kill -INT 0 ;; *) kill "-$INTERRUPT_SIGNAL" "$PPID" ;; esac
fi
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

# run CASE FAIL_WHEN [VARIABLE=VALUE...]: runs the copy in a process group
# of its own, its temporary folder in $work/tmp, which it must leave as it
# found it, empty; sets out, code and calls.
mkdir "$work/tmp"
run() {
  : >"$work/$1.log"
  out=$(cd "$work" && env PATH="$work/bin:$PATH" STAND_IN_LOG="$work/$1.log" FAIL_WHEN="$2" TMPDIR="$work/tmp" \
    "${@:3}" setsid --wait bash "$tree/scripts/test" 2>&1)
  code=$?
  calls=$(cat "$work/$1.log")
  left=$(ls -A "$work/tmp")
  [ -z "$left" ] || fail "$1: left in the temporary folder: $left"
  rm -rf "${work:?}/tmp/"* "$work/tmp/".[!.]* 2>/dev/null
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

# Interrupted by Ctrl-C (the whole process group) or by a signal to the test
# command alone: it stops after the stage at hand, still lists the stages,
# and removes its temporaries.
for signal in INT TERM; do
  case=interrupted-by-$signal
  run "$case" '' INTERRUPT_WHEN='^test-windows ' INTERRUPT_SIGNAL=$signal
  [ "$code" != 0 ] || fail "$case: exit 0 although interrupted"
  grep -q '^run ' <<<"$calls" && fail "$case: fuzzing ran after the interruption"
  grep -q '^scripts/test: stages' <<<"$out" || fail "$case: no list of the stages: $out"
done

# A tool missing: one line naming each missing one and its package, before
# anything runs.
case=tools-missing
cp "$tree/scripts/test-tools" "$work/tools"
printf '%s\n' '# a comment' 'yzicon-no-such-tool package-one' '/no/such/yzicon/file package-two' \
  'python3:yzicon_no_such_module package-three' >>"$tree/scripts/test-tools"
run "$case" ''
[ "$code" != 0 ] || fail "$case: exit 0 with tools missing"
[ -z "$calls" ] || fail "$case: stages ran with tools missing: $calls"
[ "$(wc -l <<<"$out")" = 1 ] || fail "$case: not one line: $out"
for named in "yzicon-no-such-tool (package-one)" "/no/such/yzicon/file (package-two)" \
             "python3:yzicon_no_such_module (package-three)"; do
  grep -qF "$named" <<<"$out" || fail "$case: $named not named in: $out"
done
grep -q "bash (bash)\|comment" <<<"$out" && fail "$case: names what is there: $out"
cp "$work/tools" "$tree/scripts/test-tools"

[ -z "$failed" ] || exit 1
echo "PASS: every stage runs, the list at the end tells each stage's result, and the run leaves no temporaries"
