parking_bench(bench_driving SOURCES driving_bench.cpp LIBS scenes)
