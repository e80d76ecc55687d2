# The program `dovrel`: configuration, start, and the pages embedded at build time.
add_subdirectory(${PROJECT_SOURCE_DIR}/tools ${PROJECT_BINARY_DIR}/tools)
