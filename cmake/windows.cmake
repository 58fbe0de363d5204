# What the Windows cross-build takes instead of the Linux system's packages.
# NORVANE_WINDOWS_DEPS is the folder scripts/build-windows fills: libsodium
# built for mingw-w64 from Debian's source package.
set(NORVANE_WINDOWS_DEPS "${PROJECT_BINARY_DIR}/../windows-deps" CACHE PATH
    "Folder with the Windows builds of the libraries Debian has no mingw package for")

# Debian's nlohmann_json CMake package and a plain -I/usr/include both put the
# Linux system headers on the include path, which breaks a mingw build. Expose
# only the two header-only libraries, through a folder of their own.
set(norvane_header_root ${PROJECT_BINARY_DIR}/third_party_include)
file(MAKE_DIRECTORY ${norvane_header_root})
foreach(library IN ITEMS nlohmann tl)
  if(NOT EXISTS ${norvane_header_root}/${library})
    file(CREATE_LINK /usr/include/${library} ${norvane_header_root}/${library} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${norvane_header_root})

# libsodium, static; its header needs SODIUM_STATIC to skip dllimport, and its
# _FORTIFY_SOURCE build calls __memcpy_chk from libssp.
set(sodium_root ${NORVANE_WINDOWS_DEPS}/libsodium)
if(NOT EXISTS ${sodium_root}/lib/libsodium.a)
  message(FATAL_ERROR "No Windows libsodium in ${sodium_root}: scripts/build-windows builds it")
endif()
add_library(PkgConfig::SODIUM STATIC IMPORTED)
set_target_properties(PkgConfig::SODIUM PROPERTIES
  IMPORTED_LOCATION ${sodium_root}/lib/libsodium.a
  INTERFACE_INCLUDE_DIRECTORIES ${sodium_root}/include
  INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC
  INTERFACE_LINK_LIBRARIES "ssp;advapi32")

# GoogleTest from Debian's source package, built with the cross compiler.
if(NORVANE_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # It defines GTest::gtest and GTest::gtest_main itself.
  # Test lists are read when the tests run (under wine, in the run's own
  # prefix), not at build time; a cold wine start can take several seconds,
  # so the Windows suites give their listing DISCOVERY_TIMEOUT 60.
  set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

# The desktop window on Windows is the Win32 backend with the WebView2
# control (src/shell/desktop/win32); its updater fetches through WinHTTP.
