# The web build's libraries, under the same target names as the native ones so that no other
# CMakeLists.txt needs to know which build it is in. scripts/web.sh compiles SDL2, Bullet, libmd
# and GoogleTest from Debian's source packages into PARKING_WEB_DEPS; the header-only libraries
# (nlohmann-json, fmt, glm, stb) are the installed Debian headers, linked into its include folder
# one by one so that no other native header is visible. OpenAL and GL ES are emscripten's own.
set(PARKING_WEB_DEPS "${CMAKE_BINARY_DIR}/deps/prefix" CACHE PATH "Libraries scripts/web.sh built for the web")
set(dep "${PARKING_WEB_DEPS}")
if(NOT EXISTS "${dep}/lib/libSDL2.a")
  message(FATAL_ERROR "No web libraries in ${dep}: build with scripts/web.sh")
endif()

# Exceptions are caught (the JSON and number parsers throw); the canvas is WebGL 2 only.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3)

function(parking_web_library name)
  cmake_parse_arguments(L "" "" "LIBS;INCLUDES;DEFINES;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(l IN LISTS L_LIBS)
    list(APPEND libs "${dep}/lib/lib${l}.a")
  endforeach()
  if(L_INCLUDES)
    set_property(TARGET ${name} PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${L_INCLUDES})
  endif()
  set_property(TARGET ${name} PROPERTY INTERFACE_LINK_LIBRARIES ${libs} ${L_LINK})
  if(L_DEFINES)
    set_property(TARGET ${name} PROPERTY INTERFACE_COMPILE_DEFINITIONS ${L_DEFINES})
  endif()
endfunction()

add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
parking_web_library(nlohmann_json::nlohmann_json INCLUDES "${dep}/include")
parking_web_library(fmt::fmt INCLUDES "${dep}/include" DEFINES FMT_HEADER_ONLY=1)
parking_web_library(glm::glm INCLUDES "${dep}/include")
set(STB_INCLUDE_DIR "${dep}/include")
# SDL's emscripten backends need these two JavaScript helpers kept in the output.
parking_web_library(SDL2::SDL2 LIBS SDL2 INCLUDES "${dep}/include/SDL2"
  LINK "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]")
parking_web_library(OpenAL::OpenAL LINK -lopenal)
parking_web_library(PkgConfig::GLESV2)
parking_web_library(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath INCLUDES "${dep}/include/bullet")
parking_web_library(PkgConfig::MD LIBS md INCLUDES "${dep}/include")
if(PARKING_TESTS)
  parking_web_library(GTest::gtest LIBS gtest INCLUDES "${dep}/include")
  parking_web_library(GTest::gtest_main LIBS gtest_main gtest INCLUDES "${dep}/include")
  parking_web_library(GTest::gmock LIBS gmock gtest INCLUDES "${dep}/include")
endif()
