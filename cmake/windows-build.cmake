# What the Windows build needs beyond the toolchain file: GoogleTest built from Debian's sources
# with the cross compiler, the resource compiler, and the tests run under Wine.

enable_language(RC)

# Debian's libgtest-dev ships GoogleTest's sources; built here, with the cross compiler, into the
# build tree (gmock and installing are not needed).
set(VT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (libgtest-dev)")
if(NOT EXISTS ${VT_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "the Windows tests need GoogleTest's sources in ${VT_GOOGLETEST_SOURCE} (libgtest-dev)")
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${VT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# CTest runs every test program through Wine (scripts/wine-run.sh): each run gets a copy of one
# template prefix made for this build tree. Tests are listed when CTest runs, not after the build,
# so building needs no Wine.
if(CMAKE_CROSSCOMPILING)
  set(VT_WINE_ROOT ${CMAKE_BINARY_DIR}/wine CACHE PATH "Where the Wine prefixes of the tests live")
  set(CMAKE_CROSSCOMPILING_EMULATOR bash;${CMAKE_SOURCE_DIR}/scripts/wine-run.sh;${VT_WINE_ROOT})
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()
