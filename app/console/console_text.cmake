# Portable part of quomapk: the command line, the help text and the JSON of the
# reports. Included by app/console (Windows build) and by its tests, so that the
# native build checks it too.
if(NOT TARGET quom_console_text)
    set(quom_console_dir ${CMAKE_CURRENT_LIST_DIR})
    add_library(quom_console_text STATIC
        ${quom_console_dir}/console_args.cpp ${quom_console_dir}/console_help.cpp ${quom_console_dir}/json_text.cpp)
    target_include_directories(quom_console_text PUBLIC ${quom_console_dir})
endif()
