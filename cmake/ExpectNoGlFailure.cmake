# Runs one rendering test with Mesa's drivers out of reach and TUMBALO_REQUIRE_GL=1, and
# passes only when that test failed for the reason that it had no GL: a rendering test must
# not be able to skip its way to a green run.
#
#   cmake -DPROGRAM=<test program> -DFILTER=<gtest filter> -P ExpectNoGlFailure.cmake
if(NOT PROGRAM OR NOT FILTER)
  message(FATAL_ERROR "PROGRAM and FILTER are required")
endif()
set(ENV{TUMBALO_REQUIRE_GL} 1)
set(ENV{SDL_VIDEODRIVER} offscreen)
set(ENV{LIBGL_DRIVERS_PATH} /nonexistent-gl-drivers)
execute_process(COMMAND ${PROGRAM} --gtest_filter=${FILTER}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(status EQUAL 0)
  message(FATAL_ERROR "the rendering test passed without a GL driver:\n${output}${errors}")
endif()
if(NOT output MATCHES "TUMBALO_REQUIRE_GL=1 and this test has no GL")
  message(FATAL_ERROR "the rendering test failed, but not for the missing GL (status ${status}):\n${output}${errors}")
endif()
if(NOT output MATCHES "1 FAILED TEST")
  message(FATAL_ERROR "expected exactly the one chosen test to fail:\n${output}${errors}")
endif()
message(STATUS "the rendering test failed without GL, as it must")
