# What differs between platforms, in one place: the file I/O and terminal
# sources, the executables' start-up pieces and the runtime linking.
include(CheckLinkerFlag)

if(WIN32)
  # The Windows zip holds the executables and licences side by side.
  set(CMAKE_INSTALL_BINDIR .)
  set(CMAKE_INSTALL_DOCDIR .)
  set(NAMEQUILT_PLATFORM_SOURCES src/file_io_windows.cpp src/terminal_windows.cpp)
else()
  set(NAMEQUILT_PLATFORM_SOURCES src/file_io_posix.cpp src/terminal_posix.cpp)
endif()

# Every executable gets this: on Windows the UTF-8 manifest (arguments and
# paths in UTF-8 without a wide entry point) and byte-exact standard streams.
function(namequilt_platform_executable target)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/windows/utf8_manifest.rc
                                     ${PROJECT_SOURCE_DIR}/src/windows/binary_stdio.cpp)
    # Nothing but the system's own DLLs is needed next to the executable.
    namequilt_static_runtime(${target})
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

check_linker_flag(CXX "-static-libstdc++;-static-libgcc" NAMEQUILT_HAVE_STATIC_RUNTIME)
function(namequilt_static_runtime target)
  if(NAMEQUILT_HAVE_STATIC_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# The cross build finds no Linux packages. GoogleTest is built from Debian's
# sources (package `googletest`); the header-only libraries are copied, just
# their include directories, into a staging directory of the build, so that
# no other Linux header can be reached through them.
if(CMAKE_CROSSCOMPILING)
  set(NAMEQUILT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the cross build")
  set(NAMEQUILT_STAGED_INCLUDE ${PROJECT_BINARY_DIR}/staged-include)
  foreach(header_dir /usr/include/CLI /usr/include/nlohmann)
    if(EXISTS ${header_dir})
      file(COPY ${header_dir} DESTINATION ${NAMEQUILT_STAGED_INCLUDE})
    endif()
  endforeach()
  if(EXISTS ${NAMEQUILT_STAGED_INCLUDE}/CLI AND NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${NAMEQUILT_STAGED_INCLUDE})
    set(CLI11_FOUND TRUE)
  endif()
  if(EXISTS ${NAMEQUILT_STAGED_INCLUDE}/nlohmann AND NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE
                               ${NAMEQUILT_STAGED_INCLUDE})
    set(nlohmann_json_FOUND TRUE)
  endif()
endif()
