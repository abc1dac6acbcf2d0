# The log: rich-text tags as the default sink shows them.
parking_test(log_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/log_test.cpp LIBS platform_engine)
