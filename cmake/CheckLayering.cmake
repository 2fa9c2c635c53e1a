# Run by ctest (cmake -DROOT=<source> -P CheckLayering.cmake): the image core includes
# nothing from the programs above it, and the main display program nothing from the
# importers. Prints every include that breaks the rule and fails.
set(rules
  "raster|skyloom/|tessmark/|classifier/|tools/|importers/|cdcatalogue/|launcher/"
  "skyloom|importers/|tools/|classifier/|cdcatalogue/|tessmark/|launcher/")
set(broken "")
foreach(rule ${rules})
  string(REPLACE "|" ";" parts "${rule}")
  list(POP_FRONT parts folder)
  string(REPLACE ";" "|" above "${parts}")
  file(GLOB_RECURSE sources ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^#include \"(${above})")
    foreach(line ${lines})
      file(RELATIVE_PATH rel ${ROOT} ${source})
      string(APPEND broken "  ${rel}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(broken)
  message(FATAL_ERROR "Includes from a folder above:\n${broken}")
endif()
