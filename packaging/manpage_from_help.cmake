# Writes a man page from a program's --help, so that the page says what the
# program says and cannot fall behind it.
#
#   cmake -DPROGRAM=path/to/yzicon-convert -DNAME=yzicon-convert -DSUMMARY="..."
#         -DVERSION=0.1.0 -DDATE=2026-12-12 -DSEE_ALSO="yzicon(1)" -DOUTPUT=page.1
#         -P manpage_from_help.cmake
#
# The help is read as GNU programs write it: a "Usage: NAME ARGS" line, then
# paragraphs; a line "Heading:" alone starts a section; in a section of
# options every line that starts with spaces and "-" is one option, its
# description after two or more spaces, continued on lines indented deeper.
# A paragraph that opens with "Exit status:" becomes that section.

foreach(var PROGRAM NAME SUMMARY VERSION DATE OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manpage_from_help: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${PROGRAM} --help
  OUTPUT_VARIABLE help RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}): ${errors}")
endif()

# The page describes every machine the package lands on, not the one that
# built it: a count of this machine's processors is dropped.
string(REGEX REPLACE ",[ \n]+[0-9]+[ \n]+here\\)" ")" help "${help}")

# Roff text: a backslash is written \e, a line may not open with a control
# character, and a hyphen that starts a word (an option) is a minus sign.
function(roff_text out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|[ ([|/])-" "\\1\\\\-" text "${text}")
  string(REPLACE "\\--" "\\-\\-" text "${text}")
  if(text MATCHES "^[.']")
    set(text "\\&${text}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")

string(TOUPPER "${NAME}" title)
set(page ".TH \"${title}\" 1 \"${DATE}\" \"${NAME} ${VERSION}\" \"User Commands\"\n")
roff_text(summary "${SUMMARY}")
string(APPEND page ".SH NAME\n${NAME} \\- ${summary}\n.SH SYNOPSIS\n")

set(section "")        # the section being written; "" before the first
set(in_options FALSE)  # whether indented "-" lines are options here
set(in_item FALSE)     # inside one option's description
set(pending_break FALSE)
foreach(line IN LISTS lines)
  string(REPLACE "\\;" ";" line "${line}")
  # One MATCHES per test: a later one that fails clears what an earlier set.
  set(usage FALSE)
  if(line MATCHES "^Usage: *([^ ]+) *(.*)$")
    set(usage TRUE)
  elseif(line MATCHES "^ +or: *([^ ]+) *(.*)$")
    set(usage TRUE)
  endif()
  if(usage)
    roff_text(rest "${CMAKE_MATCH_2}")
    string(APPEND page ".B ${CMAKE_MATCH_1}\n${rest}\n.br\n")
    continue()
  endif()
  if(section STREQUAL "")
    if(line STREQUAL "")
      continue()
    endif()
    set(section DESCRIPTION)
    string(APPEND page ".SH DESCRIPTION\n")
  endif()
  if(line STREQUAL "")
    set(pending_break TRUE)
    set(in_item FALSE)
    continue()
  endif()
  if(line MATCHES "^([A-Z][A-Za-z ]*):$")
    string(TOUPPER "${CMAKE_MATCH_1}" section)
    string(APPEND page ".SH ${section}\n")
    set(in_options FALSE)
    if(section MATCHES "OPTIONS$")
      set(in_options TRUE)
    endif()
    set(pending_break FALSE)
    continue()
  endif()
  if(pending_break AND line MATCHES "^Exit status: *(.*)$")
    set(section "EXIT STATUS")
    set(in_options FALSE)
    string(APPEND page ".SH \"EXIT STATUS\"\n")
    set(line "${CMAKE_MATCH_1}")
    set(pending_break FALSE)
  endif()
  if(in_options AND line MATCHES "^ +(-[^ ]*( [^ ]+)*)(   *(.*))?$")
    set(option "${CMAKE_MATCH_1}")
    set(description "${CMAKE_MATCH_4}")
    roff_text(option "${option}")
    # The option's own words bold, its argument as written.
    string(REGEX REPLACE "(\\\\-[^ ,]+)" "\\\\fB\\1\\\\fR" option "${option}")
    string(APPEND page ".TP\n${option}\n")
    if(NOT description STREQUAL "")
      roff_text(description "${description}")
      string(APPEND page "${description}\n")
    endif()
    set(in_item TRUE)
    set(pending_break FALSE)
    continue()
  endif()
  string(STRIP "${line}" text)
  roff_text(text "${text}")
  if(in_item)
    string(APPEND page "${text}\n")
    continue()
  endif()
  if(pending_break)
    string(APPEND page ".PP\n")
    set(pending_break FALSE)
  endif()
  if(line MATCHES "^ ")  # an example or a table: kept as laid out
    string(APPEND page ".nf\n\\&    ${text}\n.fi\n")
  else()
    string(APPEND page "${text}\n")
  endif()
endforeach()

if(DEFINED SEE_ALSO AND NOT SEE_ALSO STREQUAL "")
  string(APPEND page ".SH \"SEE ALSO\"\n")
  set(first TRUE)
  foreach(ref ${SEE_ALSO})
    if(ref MATCHES "^(.+)\\(([0-9])\\)$")
      roff_text(ref_name "${CMAKE_MATCH_1}")
      if(NOT first)
        string(APPEND page ",\n")
      endif()
      string(APPEND page ".BR ${ref_name} (${CMAKE_MATCH_2})")
      set(first FALSE)
    endif()
  endforeach()
  string(APPEND page "\n")
endif()

file(WRITE "${OUTPUT}" "${page}")
