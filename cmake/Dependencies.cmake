# Third-party pieces built for the target outside the repository.

# libjpeg (6b interface), built by scripts/setup from Debian's libjpeg-turbo source.
set(jpeg_default "${CMAKE_BINARY_DIR}/deps/jpeg")
if(NOT EXISTS "${jpeg_default}/lib/libjpeg.a" AND EXISTS "${CMAKE_SOURCE_DIR}/build/deps/jpeg/lib/libjpeg.a")
  set(jpeg_default "${CMAKE_SOURCE_DIR}/build/deps/jpeg")  # a second build tree shares setup's build
endif()
set(JPEG_PREFIX "${jpeg_default}" CACHE PATH "libjpeg install prefix")
if(NOT EXISTS "${JPEG_PREFIX}/lib/libjpeg.a")
  message(FATAL_ERROR "libjpeg not found under ${JPEG_PREFIX}: run scripts/setup")
endif()
add_library(jpeg STATIC IMPORTED GLOBAL)
set_target_properties(jpeg PROPERTIES
  IMPORTED_LOCATION "${JPEG_PREFIX}/lib/libjpeg.a"
  INTERFACE_INCLUDE_DIRECTORIES "${JPEG_PREFIX}/include")

# GoogleTest from Debian's sources, compiled with the cross toolchain.
set(GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
