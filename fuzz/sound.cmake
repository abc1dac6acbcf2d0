# The sound decoder (src/platform/engine/audio): any bytes refused with a reason or decoded to a bounded sound.
add_executable(sound_decoder_fuzz sound_decoder_fuzz.cpp)
target_link_libraries(sound_decoder_fuzz PRIVATE platform_engine)
target_link_options(sound_decoder_fuzz PRIVATE -fsanitize=fuzzer)
