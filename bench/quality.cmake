# The quality levels: whole frames of the test drive in a real window (run under xvfb-run).
parking_bench(bench_quality SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/quality_bench.cpp LIBS platform_engine scenes)
