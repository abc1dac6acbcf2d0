# UI, input state and audio device tests.
parking_test(ui_routing_test SOURCES ui_routing_test.cpp LIBS platform_engine)
parking_test(ui_layout_test SOURCES ui_layout_test.cpp LIBS platform_engine)
parking_test(ui_widgets_test SOURCES ui_widgets_test.cpp LIBS platform_engine)
parking_test(ui_input_test SOURCES ui_input_test.cpp LIBS platform_engine)
parking_test(ui_demo_widgets_test SOURCES ui_demo_widgets_test.cpp LIBS scenes)
parking_test(audio_null_test SOURCES audio_null_test.cpp LIBS platform_engine PkgConfig::SNDFILE)
parking_test(audio_openal_test SOURCES audio_openal_test.cpp LIBS platform_engine PkgConfig::SNDFILE)
parking_test(audio_device_test SOURCES audio_device_test.cpp LIBS platform_engine PkgConfig::SNDFILE)
