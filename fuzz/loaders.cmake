# The settings loader and the input-recording reader (engine), the car-template reader and builder.
foreach(target settings_loader_fuzz input_recording_fuzz)
  add_executable(${target} ${target}.cpp)
  target_link_libraries(${target} PRIVATE platform_engine)
  target_link_options(${target} PRIVATE -fsanitize=fuzzer)
endforeach()
add_executable(car_template_fuzz car_template_fuzz.cpp)
target_link_libraries(car_template_fuzz PRIVATE scenes_cars platform_testing)
target_link_options(car_template_fuzz PRIVATE -fsanitize=fuzzer)
