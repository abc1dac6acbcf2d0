# Physics step through our layer against the same scene in raw Bullet.
parking_bench(bench_physics SOURCES physics_bench.cpp LIBS platform_vehicle)
target_link_libraries(bench_physics PRIVATE PkgConfig::BULLET)
