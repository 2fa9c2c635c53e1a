# sky_add_tests(LIBS <targets...> [DIR <folder>])
# Every *_test.cpp in DIR (default: tests/ below the current folder) becomes its own
# GoogleTest executable, registered with ctest. GUI tests run on the offscreen platform.
function(sky_add_tests)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  if(NOT SKY_BUILD_TESTS)
    return()
  endif()
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB test_sources CONFIGURE_DEPENDS ${ARG_DIR}/*_test.cpp)
  foreach(src ${test_sources})
    get_filename_component(name ${src} NAME_WE)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${ARG_DIR})
    string(REPLACE "/" "_" prefix ${rel})
    set(target ${prefix}_${name})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} sky_testing GTest::gtest GTest::gmock)
    gtest_discover_tests(${target}
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1"
      DISCOVERY_TIMEOUT 60)
  endforeach()
endfunction()
