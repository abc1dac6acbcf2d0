# Rendering, the SDL window and input, input recording.
# Meshes, materials and cameras run headless; the GL renderer draws in an off-screen window.
# Mesa leaks a few KB per context, so leak checks are off for the GL and SDL tests only.
parking_test(render_components_tests SOURCES render_components_test.cpp LIBS platform_engine)
parking_test(render_gl_tests SOURCES render_gl_test.cpp LIBS platform_engine scenes SDL2::SDL2
  PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
parking_test(input_recording_tests SOURCES input_recording_test.cpp LIBS platform_engine)
parking_test(input_sdl_tests SOURCES input_sdl_test.cpp LIBS platform_engine SDL2::SDL2
  PROPERTIES ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
parking_test(render_demo_scene_tests SOURCES render_demo_scene_test.cpp LIBS scenes)

# The same demo frame in a real X window under Xvfb (GLX), as the game runs on a desktop.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN AND NOT EMSCRIPTEN)
  add_test(NAME GlDemoUnderXvfb
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x720x24" $<TARGET_FILE:render_gl_tests> "--gtest_filter=Contexts/GlDemo.*")
  set_tests_properties(GlDemoUnderXvfb PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=x11;PARKING_REQUIRE_GL=1"
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=0")
endif()
