# What differs between platforms, in one place: the file I/O and terminal
# sources, the executables' start-up pieces and the runtime linking.
include(CheckLinkerFlag)

if(WIN32)
  # The Windows zip holds the executables and licences side by side.
  set(CMAKE_INSTALL_BINDIR .)
  set(CMAKE_INSTALL_DOCDIR .)
  set(NAMEQUILT_PLATFORM_SOURCES src/platform/file_io_windows.cpp src/platform/terminal_windows.cpp)
else()
  set(NAMEQUILT_PLATFORM_SOURCES src/platform/file_io_posix.cpp src/platform/terminal_posix.cpp)
endif()

# Every executable gets this: on Windows the UTF-8 manifest (arguments and
# paths in UTF-8 without a wide entry point) and byte-exact standard streams.
function(namequilt_platform_executable target)
  if(WIN32)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/platform/windows/utf8_manifest.rc
                                     ${PROJECT_SOURCE_DIR}/src/platform/windows/binary_stdio.cpp)
    # Nothing but the system's own DLLs is needed next to the executable.
    namequilt_static_runtime(${target})
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

# macOS links its C++ runtime from the system only; GNU toolchains elsewhere
# say through the check whether they can link it in.
if(NOT APPLE)
  check_linker_flag(CXX "-static-libstdc++;-static-libgcc" NAMEQUILT_HAVE_STATIC_RUNTIME)
endif()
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
  # A package configuration for each, so that find_package(CLI11) and
  # find_package(nlohmann_json) find the staged headers as they are.
  foreach(package CLI11:CLI11:CLI nlohmann_json:nlohmann_json:nlohmann)
    string(REPLACE ":" ";" parts ${package})
    list(GET parts 0 name)
    list(GET parts 1 target)
    list(GET parts 2 header_dir)
    if(EXISTS ${NAMEQUILT_STAGED_INCLUDE}/${header_dir})
      file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/staged-cmake/${name}/${name}Config.cmake CONTENT
           "if(NOT TARGET ${name}::${target})
  add_library(${name}::${target} INTERFACE IMPORTED)
  target_include_directories(${name}::${target} SYSTEM INTERFACE \"${NAMEQUILT_STAGED_INCLUDE}\")
endif()
")
      # The version the headers declare, for find_package(... VERSION).
      if(name STREQUAL CLI11)
        file(STRINGS ${NAMEQUILT_STAGED_INCLUDE}/CLI/Version.hpp line
             REGEX "define CLI11_VERSION ")
        string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" version "${line}")
      else()
        file(STRINGS ${NAMEQUILT_STAGED_INCLUDE}/nlohmann/detail/abi_macros.hpp lines
             REGEX "define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) ")
        string(REGEX MATCHALL "VERSION_[A-Z]+ +[0-9]+" parts "${lines}")
        string(REGEX REPLACE "VERSION_[A-Z]+ +" "" parts "${parts}")
        list(JOIN parts "." version)
      endif()
      file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/staged-cmake/${name}/${name}ConfigVersion.cmake
           CONTENT "set(PACKAGE_VERSION ${version})
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
endif()
")
      set(${name}_DIR ${PROJECT_BINARY_DIR}/staged-cmake/${name} CACHE PATH "" FORCE)
    endif()
  endforeach()
endif()

# A GNU-style linker flag, added only where the linker accepts it (not on
# macOS's, for instance); `name` keys the cached check.
function(namequilt_linker_flag_if_supported target flag name)
  check_linker_flag(CXX "${flag}" NAMEQUILT_LINKER_HAS_${name})
  if(NAMEQUILT_LINKER_HAS_${name})
    target_link_options(${target} PRIVATE ${flag})
  endif()
endfunction()
