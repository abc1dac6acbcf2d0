parking_bench(bench_ads SOURCES ads_bench.cpp LIBS monetisation)
