#!/usr/bin/env bash
# The Windows programs start on Windows 7 SP1: their import tables name no
# library and no function that came after Windows 7 (those are looked up at
# run time where the system has them), and no library of a newer C runtime.
#
#   windows_imports_test.sh PROGRAM.exe...
set -u
objdump=$(command -v x86_64-w64-mingw32-objdump || command -v objdump) || { echo "SKIP: no objdump"; exit 77; }

# Functions of Windows 8 and later that a program of this kind might reach
# for: DPI (8.1, 10), newer file, time, thread and synchronisation calls.
newer_functions='GetDpiForWindow|GetDpiForSystem|GetDpiForMonitor|AdjustWindowRectExForDpi|SystemParametersInfoForDpi|'\
'GetSystemMetricsForDpi|SetThreadDpiAwarenessContext|SetProcessDpiAwarenessContext|SetProcessDpiAwareness|'\
'EnableNonClientDpiScaling|GetAwarenessFromDpiAwarenessContext|GetWindowDpiAwarenessContext|'\
'GetSystemTimePreciseAsFileTime|CreateFile2|CopyFile2|GetCurrentThreadStackLimits|PrefetchVirtualMemory|'\
'SetThreadDescription|GetThreadDescription|WaitOnAddress|WakeByAddressSingle|WakeByAddressAll|'\
'GetOverlappedResultEx|CreateFileMappingFromApp|MapViewOfFileFromApp|VirtualAlloc2|GetPackageFamilyName'
# Libraries that Windows 7 lacks: the universal C runtime and its forwarders,
# the shell's scaling library.
newer_libraries='api-ms-win-|ext-ms-win-|ucrtbase|vcruntime|msvcp140|shcore'

failed=
for program in "$@"; do
  [ -f "$program" ] || { echo "FAIL: no program at $program"; failed=1; continue; }
  imports=$("$objdump" -p "$program" | sed -n '/^The Import Tables/,/^The Export Tables\|^PE File Base Relocations/p')
  [ -n "$imports" ] || { echo "FAIL: $program: no import table read"; failed=1; continue; }
  libraries=$(echo "$imports" | sed -n 's/^\s*DLL Name: //p')
  functions=$(echo "$imports" | awk '$1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ && NF == 3 {print $3}')
  [ -n "$functions" ] || { echo "FAIL: $program: no imported function read"; failed=1; continue; }
  if bad=$(echo "$libraries" | grep -iE "^($newer_libraries)"); then
    echo "FAIL: $(basename "$program") imports libraries newer than Windows 7: $(echo $bad)"
    failed=1
  fi
  if bad=$(echo "$functions" | grep -xE "$newer_functions"); then
    echo "FAIL: $(basename "$program") imports functions newer than Windows 7: $(echo $bad)"
    failed=1
  fi
  echo "$(basename "$program"): $(echo "$libraries" | wc -l) libraries, $(echo "$functions" | wc -l) functions imported"
done
[ -z "$failed" ] || exit 1
echo "PASS: nothing imported is newer than Windows 7"
