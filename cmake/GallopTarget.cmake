# Warnings for our own code only; third-party headers are included as system headers.
function(gallop_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
endfunction()

# One library per layer, built from every source file in the listed folders.
function(gallop_layer target)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${stub} "namespace gallop { void ${target}_empty() {} }\n")
    list(APPEND sources ${stub})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  gallop_warnings(${target})
  gallop_sanitized_speed(${target})
endfunction()

# Under the sanitizers the game's own code is optimised a little (-O1, as the sanitizers'
# authors advise: several times quicker to run, and every fault still caught), while the
# tests keep the build type's -O0, which compiles them in about half the time.
function(gallop_sanitized_speed target)
  if(GALLOP_SANITIZE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()
