# The usage reporter and its HTTP client (included from support/CMakeLists.txt).

# The endpoint of the usage count, "host" or "host:port". Empty: no report is sent,
# unless QUOM_USAGE_HOST names one at run time.
set(QUOM_USAGE_HOST "" CACHE STRING "usage-count endpoint (host or host:port); empty sends none")

# Portable: machine id from ipconfig text, endpoint setting, URL building and splitting.
add_library(quom_usage STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/machine_id.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/http_url.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/usage_query.cpp)
target_include_directories(quom_usage PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/usage_query.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS "QUOM_USAGE_DEFAULT_HOST=\"${QUOM_USAGE_HOST}\"")
if(WIN32)
    target_sources(quom_usage PRIVATE
        ${CMAKE_CURRENT_SOURCE_DIR}/machine_id_win32.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/http_request_win32.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/usage_version_win32.cpp
        ${CMAKE_CURRENT_SOURCE_DIR}/usage_reporter_win32.cpp)
    target_link_libraries(quom_usage PUBLIC quom_process_runner quom_win32_handle quom_detached_thread wininet version)
endif()
