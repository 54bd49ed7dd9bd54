# Writes the header that names the commit the program is built from. Run at every build (cmake -P)
# so --version follows new commits without a new configure; the header is rewritten only when the
# commit changes, so nothing recompiles otherwise.
#   -DSOURCE_DIR=<checkout> -DOUTPUT=<header>
find_package(Git QUIET)
set(commit "unknown")
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE head RESULT_VARIABLE rc ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0 AND head)
    set(commit ${head})
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE rc ERROR_QUIET)
    if(rc EQUAL 0 AND changes)
      string(APPEND commit "+changes")
    endif()
  endif()
endif()
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT [[
#pragma once

namespace app {
// The commit of the checkout this program was built from ("+changes": with uncommitted edits).
inline constexpr const char* kBuildCommit = "@commit@";
}  // namespace app
]] @ONLY)
