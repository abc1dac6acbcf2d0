parking_bench(bench_ui SOURCES ui_bench.cpp LIBS platform_engine)
