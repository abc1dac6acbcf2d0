parking_bench(bench_levelplay SOURCES levelplay_bench.cpp LIBS scenes)
