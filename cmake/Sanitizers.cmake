# QUARVEL_TSAN: builds everything with ThreadSanitizer (the worker threads and their tests).
# Use its own build folder:
#   cmake -S . -B build-tsan -G Ninja -DQUARVEL_TSAN=ON
#   cmake --build build-tsan --target test_data_network
#   QT_QPA_PLATFORM=offscreen \
#   TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/data/network/tsan.supp" \
#     setarch "$(uname -m)" -R build-tsan/tests/test_data_network
# Qt, glibc and SQLCipher are not instrumented; the suppressions cover the two hand-overs made
# under their locks. setarch -R (address randomisation off) is needed only where the kernel's
# randomisation keeps the sanitizer from mapping its shadow memory.
option(QUARVEL_TSAN "Build with ThreadSanitizer" OFF)
if(QUARVEL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
