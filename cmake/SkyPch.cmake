# Precompiled headers for the test build (SKY_PCH): most of a translation unit's time
# there is spent parsing the same standard, Qt and GoogleTest headers. Four small donor
# targets each precompile one set once; every other target reuses the one that matches
# its flags (libraries and programs at the build type's level, tests at -O0) and whether
# it sees Qt Widgets. Headers are listed in <> form so that CMake's generated header
# names no folder, and the compiler cache can reuse objects across clones
# (scripts/pch-sum.sh).

set(SKY_PCH_STD <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <optional> <sstream> <string>
  <string_view> <vector>)
set(SKY_PCH_QT <QApplication> <QString> <QWidget> <QDialog> <QLabel> <QLineEdit>
  <QPushButton> <QCheckBox> <QComboBox> <QRadioButton> <QGroupBox> <QListWidget>
  <QProgressBar> <QAction> <QVBoxLayout> <QHBoxLayout> <QGridLayout> <QPainter>
  <QImage> <QTimer>)

# A target uses its donor's PCH through a plain -include of the generated header: clang
# takes the .pch beside it, and ccache writes that path relative to the clone (it leaves
# the -Xclang form CMake uses by default absolute, which no other clone would hit).
set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include <PCH_HEADER>)

function(sky_pch_donor name)
  cmake_parse_arguments(ARG "QT;TEST" "" "" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/sky_pch/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "")
  endif()
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${source})
  set(headers ${SKY_PCH_STD})
  if(ARG_QT)
    list(APPEND headers ${SKY_PCH_QT})
    # Qt's include folders without its QT_*_LIB defines: a consumer may add defines
    # the donor lacks, never the other way round.
    foreach(module Core Gui Widgets)
      target_include_directories(${name} SYSTEM PRIVATE
        $<TARGET_PROPERTY:Qt6::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_compile_options(${name} PRIVATE $<TARGET_PROPERTY:Qt6::Core,INTERFACE_COMPILE_OPTIONS>)
  endif()
  if(ARG_TEST)
    list(APPEND headers <gtest/gtest.h>)
    target_link_libraries(${name} PRIVATE GTest::gtest)
    if(SKY_TESTS_UNOPTIMISED)
      target_compile_options(${name} PRIVATE -O0)
    endif()
  endif()
  target_precompile_headers(${name} PRIVATE ${headers})
  # ccache needs PCHs without their build time in them.
  target_compile_options(${name} PRIVATE -Xclang -fno-pch-timestamp)
  # Built without the compiler cache; the launcher writes the checksum the cache hashes.
  set_target_properties(${name} PROPERTIES AUTOMOC OFF
    CXX_COMPILER_LAUNCHER ${CMAKE_SOURCE_DIR}/scripts/pch-sum.sh)
endfunction()

# True in `out` when `target` or a project target it links sees Qt Widgets: the compiler
# cache preprocesses a source with the PCH's header list, which must resolve there.
function(sky_pch_sees_widgets target out)
  set(seen ${ARGN})
  set(result FALSE)
  if(NOT target IN_LIST seen AND TARGET ${target})
    list(APPEND seen ${target})
    if(target STREQUAL "Qt6::Widgets")
      set(result TRUE)
    else()
      get_target_property(type ${target} TYPE)
      set(links)
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${target} LINK_LIBRARIES)
        if(direct)
          list(APPEND links ${direct})
        endif()
      endif()
      get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
      if(iface)
        list(APPEND links ${iface})
      endif()
      foreach(link ${links})
        sky_pch_sees_widgets(${link} found ${seen})
        if(found)
          set(result TRUE)
          break()
        endif()
      endforeach()
    endif()
  endif()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

function(sky_pch_apply dir)
  sky_targets_below(${dir} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(target MATCHES "^sky_pch_" OR NOT type MATCHES "EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY")
      continue()
    endif()
    # Hidden visibility is a flag no donor has: such targets parse on their own.
    get_target_property(visibility ${target} CXX_VISIBILITY_PRESET)
    if(visibility)
      continue()
    endif()
    get_target_property(test ${target} SKY_TEST)
    sky_pch_sees_widgets(${target} qt)
    set(donor sky_pch)
    if(test)
      string(APPEND donor _test)
    endif()
    if(qt)
      string(APPEND donor _qt)
    else()
      string(APPEND donor _std)
    endif()
    target_precompile_headers(${target} REUSE_FROM ${donor})
  endforeach()
endfunction()

function(sky_pch_setup)
  sky_pch_donor(sky_pch_std)
  sky_pch_donor(sky_pch_qt QT)
  if(SKY_BUILD_TESTS)
    sky_pch_donor(sky_pch_test_std TEST)
    sky_pch_donor(sky_pch_test_qt QT TEST)
  endif()
  sky_pch_apply(${CMAKE_SOURCE_DIR})
endfunction()
