# Every system library the program uses, as one target each. Only the thin
# layers in src/platform (and the few folders that own a format) link the heavy ones.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network DBus Svg Concurrent)
find_package(nlohmann_json 3 REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(PkgConfig REQUIRED)

pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
pkg_check_modules(EXIV2 REQUIRED IMPORTED_TARGET exiv2)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(POPPLER REQUIRED IMPORTED_TARGET poppler-qt6)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswscale libswresample libavutil)
pkg_check_modules(GEONAMES REQUIRED IMPORTED_TARGET geonames)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
find_package(Qt6Keychain REQUIRED)

# OpenCV per module, without the heavy meta package.
add_library(dep_opencv INTERFACE)
target_include_directories(dep_opencv SYSTEM INTERFACE /usr/include/opencv4)
target_link_libraries(dep_opencv INTERFACE opencv_objdetect opencv_imgproc opencv_core)

# dlib's pkg-config file hands its BLAS and LAPACK over as link options, which
# land before our static libraries; named as libraries they follow them.
add_library(dep_dlib INTERFACE)
target_link_libraries(dep_dlib INTERFACE dlib blas lapack)

# pocketsphinx's pkg-config file names a missing include folder.
add_library(dep_pocketsphinx INTERFACE)
target_include_directories(dep_pocketsphinx SYSTEM INTERFACE /usr/include/pocketsphinx /usr/include/sphinxbase)
target_link_libraries(dep_pocketsphinx INTERFACE pocketsphinx sphinxbase)

# What every folder of the program gets: warnings and the Qt keywords switched
# off (GLib headers use `signals`). Libraries are linked by each folder itself.
add_library(varnok_common INTERFACE)
target_compile_options(varnok_common INTERFACE -Wall -Wextra)
target_compile_definitions(varnok_common INTERFACE QT_NO_KEYWORDS QT_NO_FOREACH)
