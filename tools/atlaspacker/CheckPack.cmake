# Packs SOURCE with PACKER into OUT and compares the page and its description
# with the files in EXPECTED.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${PACKER} ${SOURCE} ${OUT}/atlas.png ${OUT}/atlas.xml /Textures/packed/atlas.png /Textures/packed/
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "atlaspacker failed: ${result}")
endif()
foreach(name atlas.png atlas.xml)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${EXPECTED}/${name}
    RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${name} differs from ${EXPECTED}/${name}")
  endif()
endforeach()
message(STATUS "atlaspacker output matches the fixture")
