# One place for the language standard, warnings and Qt defines of every target.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)
set(CMAKE_AUTOUIC ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

find_program(VELM_CCACHE ccache)
if(VELM_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${VELM_CCACHE}")
endif()

option(VELM_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

add_library(velm_options INTERFACE)
target_compile_features(velm_options INTERFACE cxx_std_20)
target_compile_options(velm_options INTERFACE -Wall -Wextra)
target_compile_definitions(velm_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_USE_QSTRINGBUILDER
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_NO_FOREACH)
if(VELM_SANITIZE)
    target_compile_options(velm_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(velm_options INTERFACE -fsanitize=address,undefined)
endif()

# libFuzzer harnesses (fuzz/): every library is built with the fuzzer's coverage and the sanitizers.
option(VELM_FUZZ "Build the libFuzzer harnesses in fuzz/ (needs clang)" OFF)
if(VELM_FUZZ)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS "-fsanitize=fuzzer")
    check_cxx_source_compiles("
        #include <cstddef>
        #include <cstdint>
        extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }" VELM_HAVE_LIBFUZZER)
    unset(CMAKE_REQUIRED_FLAGS)
    if(VELM_HAVE_LIBFUZZER)
        target_compile_options(velm_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
        target_link_options(velm_options INTERFACE -fsanitize=address,undefined)
    else()
        message(WARNING "VELM_FUZZ: this compiler has no libFuzzer (use clang, e.g. -DCMAKE_CXX_COMPILER=clang++-14); the harnesses are not built")
    endif()
endif()
