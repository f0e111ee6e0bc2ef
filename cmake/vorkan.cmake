# Helpers shared by the module CMakeLists files.

# VORKAN_ONLY: when set (a list such as "platform;tests/platform"),
# only folders starting with one of these paths are added. For developers who
# build one module while others are mid-change; empty builds everything.
set(VORKAN_ONLY "" CACHE STRING "Build only these folders (empty: all)")

function(vorkan_wanted path out)
  # The tests' shared support is there whenever any test is.
  if(NOT VORKAN_ONLY OR path STREQUAL "tests/support")
    set(${out} TRUE PARENT_SCOPE)
    return()
  endif()
  foreach(prefix ${VORKAN_ONLY})
    string(FIND "${path}/" "${prefix}/" at)
    string(FIND "${prefix}/" "${path}/" at2)
    if(at EQUAL 0 OR at2 EQUAL 0)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Adds `dir` (relative to the current source folder) when wanted.
function(vorkan_add_dir dir)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  vorkan_wanted(${rel} ok)
  if(ok)
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every direct subfolder of DIR that has its own CMakeLists.txt.
function(vorkan_add_subdirectories dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    vorkan_add_dir(${dir})
    return()
  endif()
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      vorkan_add_dir(${dir}/${child})
    endif()
  endforeach()
endfunction()

# Builds every unit-test executable and nothing else (the sanitizer build).
if(NOT TARGET vorkan_unit_tests)
  add_custom_target(vorkan_unit_tests)
endif()

# A GoogleTest executable whose tests carry `label`.
function(vorkan_test_executable name label)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # What the tests share (tests/support): the fakes, the log recorder, ...
  target_link_libraries(${name} PRIVATE $<TARGET_NAME_IF_EXISTS:vorkan_test_support>)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  gtest_discover_tests(${name} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
endfunction()

# vorkan_unit_test(NAME SOURCES... LIBS ...): a GoogleTest executable labelled
# "unit" (runs in the sanitizer build too).
function(vorkan_unit_test name)
  vorkan_test_executable(${name} unit ${ARGN})
  add_dependencies(vorkan_unit_tests ${name})
endfunction()

# vorkan_integration_test(NAME SOURCES... LIBS ...): labelled "integration";
# these start real binaries (servers, the game) and run only in the normal build.
function(vorkan_integration_test name)
  vorkan_test_executable(${name} integration ${ARGN})
  target_compile_definitions(${name} PRIVATE VORKAN_BIN_DIR="${PROJECT_BINARY_DIR}/apps")
endfunction()

# vorkan_sharded_integration_test(NAME SHARDS n SOURCES... LIBS ... [SKIP_WHEN text]):
# an integration-test executable that ctest runs whole, split into n shards
# that run side by side, for tests that share a costly fixture per process
# (a database server). A shard whose output says SKIP_WHEN counts as skipped.
function(vorkan_sharded_integration_test name)
  cmake_parse_arguments(T "" "SHARDS;SKIP_WHEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_link_libraries(${name} PRIVATE $<TARGET_NAME_IF_EXISTS:vorkan_test_support>)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE VORKAN_BIN_DIR="${PROJECT_BINARY_DIR}/apps")
  math(EXPR last "${T_SHARDS} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.shard${shard} COMMAND ${name})
    set_tests_properties(${name}.shard${shard} PROPERTIES LABELS integration
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${shard}")
    if(T_SKIP_WHEN)
      set_tests_properties(${name}.shard${shard} PROPERTIES SKIP_REGULAR_EXPRESSION "${T_SKIP_WHEN}")
    endif()
  endforeach()
endfunction()

# vorkan_library(NAME [FOLDERS sub...] LIBS ...): a static library of every
# .cpp file in the current folder and in the listed subfolders (an empty one
# while there is none yet).
function(vorkan_library name)
  cmake_parse_arguments(L "" "" "FOLDERS;LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder ${L_FOLDERS})
    file(GLOB folder_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${folder_sources})
  endforeach()
  add_library(${name} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()

# Adds every folder below the current one, at any depth, that has its own
# CMakeLists.txt (tests/, apps/ and bench/ mirror the tree this way). npm's
# node_modules folders are never part of the build.
function(vorkan_add_folders_below)
  file(GLOB_RECURSE lists RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(FILTER lists EXCLUDE REGEX "(^|/)node_modules/")
  list(SORT lists)
  foreach(list_file ${lists})
    get_filename_component(dir ${list_file} DIRECTORY)
    vorkan_add_dir(${dir})
  endforeach()
endfunction()

# vorkan_version: the generated header "vorkan_version.h" (vorkan::kVersion,
# vorkan::VersionLine), brought up to date at every build.
if(NOT TARGET vorkan_version)
  set(VORKAN_VERSION_DIR ${PROJECT_BINARY_DIR}/generated)
  add_custom_target(vorkan_version_header
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DVERSION=${PROJECT_VERSION}
            -DOUT=${VORKAN_VERSION_DIR}/vorkan_version.h -P ${PROJECT_SOURCE_DIR}/cmake/write_version.cmake
    BYPRODUCTS ${VORKAN_VERSION_DIR}/vorkan_version.h
    COMMENT "Version header")
  add_library(vorkan_version INTERFACE)
  target_include_directories(vorkan_version INTERFACE ${VORKAN_VERSION_DIR})
  add_dependencies(vorkan_version vorkan_version_header)
endif()
