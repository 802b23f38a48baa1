# SPDX-License-Identifier: MIT
# One planted shape of a build (builds/<CASE>.cmake): the small tree configured with it and
# built, then held to its table by melvane_walls, whose faults are printed for the test to match.
# cmake -DSOURCE=... -DBINARY=... -DGENERATOR=... -DMAKE_PROGRAM=... -DCOMPILER=... -DCHECK=...
#       -DWALLS=... -DCASE=... -P walls_case.cmake
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR}
                        -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_CXX_COMPILER=${COMPILER}
                        -DMELVANE_CHECK=${CHECK} -DMELVANE_CASES=builds -DMELVANE_CASE=${CASE}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status)
  message(FATAL_ERROR "the case does not configure:\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(status)
  message(FATAL_ERROR "the case does not build:\n${output}")
endif()
execute_process(COMMAND ${WALLS} ${SOURCE}/src ${BINARY} ${MAKE_PROGRAM} RESULT_VARIABLE status
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
message("${output}")
if(NOT status EQUAL 0 AND NOT status EQUAL 1)
  message(FATAL_ERROR "melvane_walls failed")
endif()
