# Build helpers shared by src/, tests/, bench/ and tools/.
#
# Every subsystem folder under src/ is one static library whose sources are found by
# globbing, so adding a file needs no CMake edit. Programs link them all through
# `tumbalo_all`, a rescanned link group: subsystems call each other both ways (the scene
# table names every scene, the platform layer allocates through the runtime), and the
# linker only keeps the objects a program actually reaches.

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

function(tumbalo_subsystem name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp ${PROJECT_SOURCE_DIR}/src/${name}/*.c)
  if(sources)
    add_library(tumbalo_${name} STATIC ${sources})
    target_include_directories(tumbalo_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(tumbalo_${name} PUBLIC tumbalo_external)
    set_property(GLOBAL APPEND PROPERTY TUMBALO_LIBRARIES tumbalo_${name})
  endif()
endfunction()

# Adds one Google Test program per test source and registers the program with CTest as one
# test: many suites start SDL and a GL context, which costs far more per process than the
# tests themselves.
function(tumbalo_tests folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  foreach(source ${sources})
    get_filename_component(stem ${source} NAME_WE)
    set(target test_${folder}_${stem})
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE tumbalo_test_support tumbalo_all GTest::gmock GTest::gtest_main)
    add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
    set_tests_properties(${target} PROPERTIES LABELS ${folder})
  endforeach()
endfunction()
