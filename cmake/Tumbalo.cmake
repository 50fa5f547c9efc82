# Build helpers shared by src/, tests/, bench/ and tools/.
#
# Every subsystem folder under src/ is one static library whose sources are found by
# globbing, so adding a file needs no CMake edit. A library's sources are compiled sixteen at
# a time as one translation unit (a unity build: the game's headers are parsed once per batch
# instead of once per file, which took two thirds of a clean build's time). Sources whose
# file-local names (in an anonymous namespace or static) repeat another source's of the same
# folder are listed in src/UnityExcluded.cmake and compiled alone; a new source keeps its
# file-local names its own, or joins that list when the build reports a redefinition. The
# application shell (src/runtime/shell: the frame loop, the game main, system start-up and
# the tables that name every scene and screen) is the library tumbalo_shell, linked above
# every other subsystem library. Each library links the layers below it (src/CMakeLists.txt
# states the order), so a program links the libraries in that order without rescanning: a
# call from a lower layer into a higher one fails the link. Programs of the whole game link
# `tumbalo_all`, which is the shell and everything under it.

set(TUMBALO_SUBSYSTEMS
  runtime rules match graphic presentation menu setup solo cabinet
  kesto online lobby ranking mydata platform)

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
find_package(ZLIB REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(GTest REQUIRED)
if(TUMBALO_BENCH)
  find_package(benchmark REQUIRED)
endif()

# A subsystem's library, tumbalo_<name>, from the sources of src/<folder> (by default the
# folder of its name). The application shell (src/runtime/shell) is a library of its own,
# so the runtime's globbing leaves it out.
function(tumbalo_subsystem name)
  set(folder ${name})
  if(ARGC GREATER 1)
    set(folder ${ARGV1})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/src/${folder}/*.c)
  if(folder STREQUAL "runtime")
    list(FILTER sources EXCLUDE REGEX "^${PROJECT_SOURCE_DIR}/src/runtime/shell/")
  endif()
  if(sources)
    add_library(tumbalo_${name} STATIC ${sources})
    set_target_properties(tumbalo_${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    foreach(source ${TUMBALO_UNITY_EXCLUDED})
      set_source_files_properties(${PROJECT_SOURCE_DIR}/src/${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
    target_include_directories(tumbalo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tumbalo_${name} PUBLIC tumbalo_external)
    set_property(GLOBAL APPEND PROPERTY TUMBALO_LIBRARIES tumbalo_${name})
  endif()
endfunction()

# Adds one Google Test program per test folder, test_<folder>, and registers each of the
# folder's sources with CTest as a test of its own, test_<folder>_<stem>, which runs that
# source's tests only (`test_<folder> --source=<stem>.cpp`, see
# tests/support/main/SourceSelectingMain.cpp): each file's tests keep a process of their own
# (many suites start SDL and a GL context, which costs far more per process than the tests
# themselves) and the files run in parallel, while the folder is compiled into and linked as
# one program instead of one program per file. The folder's sources are also compiled together
# as one translation unit (a unity build, up to sixty-four sources a batch, so that the largest
# folders are one batch too: a second batch of two or three sources parsed the same headers
# again), which parses Google Test and the game's headers and instantiates their templates
# once per folder instead of once per file: each test source keeps its definitions in
# a namespace named after the file, so that sources compiled together cannot clash.
#
# A source that defines something for its whole program stays a program of its own, as it
# would change every other test of the folder: one that replaces the global operator new or
# delete (support/CountingNew.h does) or defines a fuzz entry (LLVMFuzzerTestOneInput). The
# sources are read for those at configure time, and editing one configures again.
function(tumbalo_tests folder)
  # A nested folder (runtime/shell) names its programs with underscores (test_runtime_shell).
  string(REPLACE "/" "_" name ${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  set(shared_sources)
  set(shared_stems)
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(STRINGS ${source} program_wide
      REGEX "CountingNew\\.h|int LLVMFuzzerTestOneInput|^void[ *]+operator (new|delete)")
    if(program_wide)
      set(target test_${name}_${stem})
      add_executable(${target} ${source})
      target_link_libraries(${target} PRIVATE tumbalo_test_support tumbalo_all GTest::gmock GTest::gtest_main)
      target_precompile_headers(${target} REUSE_FROM tumbalo_test_main)
      add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
      set_tests_properties(${target} PROPERTIES LABELS ${name})
    else()
      list(APPEND shared_sources ${source})
      list(APPEND shared_stems ${stem})
    endif()
  endforeach()
  if(NOT shared_sources)
    return()
  endif()
  set(program test_${name})
  add_executable(${program} ${shared_sources})
  target_link_libraries(${program} PRIVATE tumbalo_test_main tumbalo_test_support tumbalo_all GTest::gmock GTest::gtest)
  target_precompile_headers(${program} REUSE_FROM tumbalo_test_main)
  set_target_properties(${program} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 64)
  foreach(stem ${shared_stems})
    # A source whose tests mostly wait out the game's own time (two whole games on the online
    # road), or whose tests together take minutes (the cabinet road, the scene fill), says
    # "// ctest shards: N": it runs as N tests of its own, which ctest spreads over its slots
    # beside the others, so that no one process holds a slot to the end of the suite.
    file(STRINGS ${PROJECT_SOURCE_DIR}/tests/${folder}/${stem}.cpp shard_line REGEX "^// ctest shards: [0-9]+$")
    if(shard_line)
      string(REGEX REPLACE "^// ctest shards: ([0-9]+)$" "\\1" shards "${shard_line}")
      math(EXPR last_shard "${shards} - 1")
      foreach(shard RANGE ${last_shard})
        set(test_name ${program}_${stem}_${shard})
        add_test(NAME ${test_name} COMMAND ${program} --source=${stem}.cpp WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
        set_tests_properties(${test_name} PROPERTIES LABELS ${name}
          ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
      endforeach()
      continue()
    endif()
    add_test(NAME ${program}_${stem} COMMAND ${program} --source=${stem}.cpp WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    set_tests_properties(${program}_${stem} PROPERTIES LABELS ${name})
  endforeach()
endfunction()
