parking_bench(bench_garage SOURCES garage_bench.cpp LIBS scenes garage)
