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
