# Every header of src/ compiles on its own: one generated source per header includes it (twice,
# which also checks its include guard) and nothing else, and the sources are compiled as the
# objects of tumbalo_header_check, which is part of the default build. A header that leans on
# something its includer happened to include first fails here, where the unity batches of the
# libraries would hide it. The objects are compiled without optimisation or debug information:
# what costs is parsing, and ccache keeps the result of a header whose includes did not change.
function(tumbalo_header_check)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/src
    ${PROJECT_SOURCE_DIR}/src/*.h)
  set(sources)
  foreach(header ${headers})
    string(REGEX REPLACE "\\.h$" ".cpp" source ${header})
    set(source ${CMAKE_CURRENT_BINARY_DIR}/header_check/${source})
    file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n#include \"${header}\"\n")
    list(APPEND sources ${source})
  endforeach()
  add_library(tumbalo_header_check OBJECT ${sources})
  target_link_libraries(tumbalo_header_check PRIVATE tumbalo_all)
  target_compile_options(tumbalo_header_check PRIVATE -O0 -g0)
endfunction()
