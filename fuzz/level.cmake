# The level template reader and builder (scenes_levels); included from fuzz/CMakeLists.txt.
add_executable(level_loader_fuzz level_loader_fuzz.cpp)
target_link_libraries(level_loader_fuzz PRIVATE scenes_levels platform_testing)
target_link_options(level_loader_fuzz PRIVATE -fsanitize=fuzzer)
