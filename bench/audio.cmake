parking_bench(bench_audio SOURCES audio_bench.cpp LIBS audio platform_fade)
