parking_test(physics_tests SOURCES physics_test.cpp LIBS platform_engine)
