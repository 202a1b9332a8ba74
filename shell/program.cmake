# The korvan30 program: main window, main panel, job sequences and about box (kv_shell_program), the
# executable, its help file, and what `cmake --install` puts on a desktop.
set(_kv_program_needs kv_shell_core kv_shell_dialogs kv_selection_dialogs kv_shell_options kv_selection_select
  kv_store kv_jobs)
foreach(t ${_kv_program_needs})
  if(NOT TARGET ${t})
    message(FATAL_ERROR "korvan30: ${t} is missing")
  endif()
endforeach()

add_library(kv_shell_program STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/main_window.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/main_panel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/job_sequences.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/about_box.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/command_line.cpp)
target_include_directories(kv_shell_program PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(kv_shell_program PUBLIC ${_kv_program_needs} kv_selection kv_engine kv_ui)

# The help file lies beside the program, where the help path looks for it.
set(KV_HELP_SOURCE ${CMAKE_SOURCE_DIR}/resources/help/KORVAN3U.HLP)
set(KV_HELP_FILE ${CMAKE_BINARY_DIR}/bin/KORVAN3U.HLP)
add_custom_command(OUTPUT ${KV_HELP_FILE}
  COMMAND ${CMAKE_COMMAND} -E copy ${KV_HELP_SOURCE} ${KV_HELP_FILE}
  DEPENDS ${KV_HELP_SOURCE}
  COMMENT "Copying the help file")
add_custom_target(korvan30_help ALL DEPENDS ${KV_HELP_FILE})

add_executable(korvan30 ${CMAKE_CURRENT_SOURCE_DIR}/korvan30_main.cpp)
target_link_libraries(korvan30 PRIVATE kv_shell_program kv_loader)
kv_add_resources(korvan30 ${CMAKE_SOURCE_DIR}/resources/korvan30.rc)
add_dependencies(korvan30 korvan30_help ciphra)

kv_add_tests(shell_program_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/program kv_shell_program kv_engine_testing)
kv_add_resources(shell_program_tests ${CMAKE_SOURCE_DIR}/resources/korvan30.rc)
add_dependencies(shell_program_tests korvan30 korvan30_help ciphra kv3)
target_compile_definitions(shell_program_tests PRIVATE KV_HELP_SOURCE="${KV_HELP_SOURCE}")

include(${CMAKE_CURRENT_SOURCE_DIR}/desktop.cmake)
