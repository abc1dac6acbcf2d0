# Rendering: whole frames of the demo scene in a real window (run under xvfb-run).
parking_bench(bench_render SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/render_bench.cpp LIBS platform_engine scenes)
