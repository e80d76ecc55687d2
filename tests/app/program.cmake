# The program's configuration, its thread, and the start's exit code.
dovrel_test(app_program_tests
  ${CMAKE_CURRENT_LIST_DIR}/app_config_test.cc
  ${CMAKE_CURRENT_LIST_DIR}/config_thread_test.cc)
target_link_libraries(app_program_tests PRIVATE dovrel_config)

# Without a display the shell cannot run: the start ends with exit code 101 and says why.
add_test(NAME app_program.no_display_exits_101
  COMMAND /bin/sh -c "out=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME=$(mktemp -d) \
ASAN_OPTIONS=detect_leaks=0 \"$0\" 2>&1); rc=$?; echo \"$out\"; test $rc -eq 101 && \
echo \"$out\" | grep -q 'error while running the application: cannot open a display'"
          $<TARGET_FILE:dovrel>)
