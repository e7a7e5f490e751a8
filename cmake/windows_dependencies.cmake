# The libraries of a Windows build. Debian packages none of them for
# mingw-w64, so the header-only ones come from the host, through a folder
# that holds only them (the host's whole include folder would put its C
# library's headers before mingw's), and GoogleTest is built from Debian's
# source package. The targets take the names the Linux build gets from
# find_package, so that everything links the same way on both.
# windows.h without the rarely used parts, and without min and max macros.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

set(PCHDUPES_HOST_INCLUDE /usr/include CACHE PATH "Where the host's header-only libraries are")
set(PCHDUPES_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian package googletest)")

set(host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${host_headers})
# xxHash (used inline), CLI11, nlohmann-json and dtl; ICU's headers only for
# the inline UTF-8 macro (U8_NEXT) of src/cli/terminal_line.cpp, since there
# is no ICU library for Windows.
foreach(header xxhash.h CLI nlohmann dtl unicode)
  if(NOT EXISTS ${PCHDUPES_HOST_INCLUDE}/${header})
    message(FATAL_ERROR "${PCHDUPES_HOST_INCLUDE}/${header} is missing: run scripts/install-deps.sh")
  endif()
  file(CREATE_LINK ${PCHDUPES_HOST_INCLUDE}/${header} ${host_headers}/${header} SYMBOLIC)
endforeach()
include_directories(SYSTEM ${host_headers})
# Where src/core looks for dtl.
set(DTL_INCLUDE_DIR ${host_headers})

add_library(PkgConfig::XXHASH INTERFACE IMPORTED)
set_target_properties(PkgConfig::XXHASH PROPERTIES INTERFACE_COMPILE_DEFINITIONS XXH_INLINE_ALL)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
add_library(ICU::uc INTERFACE IMPORTED)

# zlib, for the zip reader: Debian's libz-mingw-w64-dev, linked statically
# like everything else, so the programs need no zlib1.dll.
find_library(PCHDUPES_ZLIB_STATIC NAMES libz.a REQUIRED)
find_path(PCHDUPES_ZLIB_INCLUDE zlib.h REQUIRED)
add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES IMPORTED_LOCATION ${PCHDUPES_ZLIB_STATIC}
                                            INTERFACE_INCLUDE_DIRECTORIES ${PCHDUPES_ZLIB_INCLUDE})

if(PCHDUPES_BUILD_TESTS)
  if(NOT EXISTS ${PCHDUPES_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's sources are not in ${PCHDUPES_GTEST_SOURCE}: run scripts/install-deps.sh")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${PCHDUPES_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
