parking_bench(bench_driving SOURCES driving_bench.cpp LIBS scenes)
# Not a benchmark: prints each car's driving figures, measured by touches on the test drive.
add_executable(driving_figures driving_figures.cpp)
target_link_libraries(driving_figures PRIVATE scenes platform_testing)
parking_warnings(driving_figures)
