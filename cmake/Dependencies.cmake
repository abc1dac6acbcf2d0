# Third-party libraries, all from Debian packages (scripts/setup.sh installs them).
# The web build (EMSCRIPTEN) takes the same libraries from cmake/WebDependencies.cmake instead.
if(EMSCRIPTEN)
  include(${CMAKE_CURRENT_LIST_DIR}/WebDependencies.cmake)
  return()
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(fmt REQUIRED)
find_package(glm REQUIRED)
find_package(SDL2 REQUIRED)
find_package(OpenAL REQUIRED)
# Debian's config-mode BulletConfig.cmake has broken paths; pkg-config is reliable.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# stb_vorbis (libstb-dev) is a header: src/platform/engine/audio builds it.
find_path(STB_INCLUDE_DIR stb/stb_vorbis.h REQUIRED)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
# SHA-256 for the save file's digest; the web build compiles the same library from its source.
pkg_check_modules(MD REQUIRED IMPORTED_TARGET libmd)
if(PARKING_TESTS)
  find_package(GTest REQUIRED)
endif()
if(PARKING_BENCH)
  find_package(benchmark REQUIRED)
endif()
