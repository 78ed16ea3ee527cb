# Writes the manual page velmora4.1 from the program's own help texts, so
# the page and --help cannot disagree: cmake -DPROGRAM=<velmora4>
# -DOUTPUT=<velmora4.1> -P man_page.cmake. The date is the release's
# (SOURCE_DATE_EPOCH) when one is set.
function(help_text out)
  execute_process(COMMAND "${PROGRAM}" ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${ARGN} failed (${result})")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Help text as literal roff: backslashes and minus signs escaped, no line
# taken for a request.
function(roff_literal out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

help_text(version --version)
string(STRIP "${version}" version)
help_text(overview --help)
string(REGEX MATCH "^[^\n]*" summary "${overview}")
string(REGEX REPLACE "^velmora4: " "" summary "${summary}")
string(REGEX REPLACE "^[^\n]*\n\n" "" overview "${overview}")
string(TIMESTAMP date "%Y-%m-%d" UTC)

roff_literal(body "${overview}")
set(page ".TH VELMORA4 1 \"${date}\" \"${version}\" \"User Commands\"\n")
string(APPEND page ".SH NAME\nvelmora4 \\- ${summary}\n.SH DESCRIPTION\n${body}")
string(APPEND page ".SH COMMANDS\n")
foreach(command info render mix plot)
  help_text(text help ${command})
  roff_literal(text "${text}")
  string(APPEND page ".SS ${command}\n${text}")
endforeach()
string(APPEND page ".SH NOTES\nVST is a trademark of Steinberg Media Technologies GmbH.\n")
string(APPEND page ".SH SEE ALSO\n/usr/share/doc/velmora4/README.md\n")
file(WRITE "${OUTPUT}" "${page}")
