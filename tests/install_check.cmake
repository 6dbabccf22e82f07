# Installs the build into a scratch prefix and checks that the executables,
# their manual pages and both licences arrive where `cmake --install` promises them.
# Expects BUILD_DIR and PREFIX.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path bin/namequilt bin/namequilt-list bin/namequilt-compose share/man/man1/namequilt.1
             share/man/man1/namequilt-list.1 share/man/man1/namequilt-compose.1
             share/doc/namequilt/LICENSE share/doc/namequilt/sixtyfour-OFL.txt)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
foreach(program bin/namequilt bin/namequilt-list bin/namequilt-compose)
  execute_process(COMMAND "${PREFIX}/${program}" --help RESULT_VARIABLE status
                  OUTPUT_VARIABLE usage)
  if(NOT usage MATCHES "usage: ")
    message(FATAL_ERROR "${program} --help printed no usage: ${usage}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
