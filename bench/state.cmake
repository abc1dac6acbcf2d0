parking_bench(bench_state SOURCES state_bench.cpp LIBS state)
