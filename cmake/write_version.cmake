# Run at build time: writes ${OUT} with the version of the sources, naming the
# commit when the tree is a git checkout. The file is rewritten only when its
# text changes, so an unchanged version rebuilds nothing.
set(commit "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=10
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed)
    set(commit "")
  endif()
endif()
if(commit)
  set(VORKAN_VERSION_TEXT "${VERSION} (${commit})")
else()
  set(VORKAN_VERSION_TEXT "${VERSION}")
endif()
configure_file(${SOURCE_DIR}/cmake/vorkan_version.h.in ${OUT} @ONLY)
