# Warnings shared by every target of the project; PELLUCOR_WERROR makes them errors.
function(pellucor_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
    -Wshadow -Wold-style-cast)
  if(PELLUCOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# pellucor_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>] [GUI])
# Builds one GoogleTest executable from the given sources plus the shared test main and
# registers its cases with CTest. GUI tests also link the widgets library.
function(pellucor_add_test name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  pellucor_set_warnings(${name})
  # Every test process (discovery included) starts through the hermetic runner: its own HOME
  # and XDG folders, made afresh and removed afterwards.
  set_target_properties(${name} PROPERTIES AUTOMOC ON
    CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/support/hermetic_run.sh")
  target_link_libraries(${name} PRIVATE pellucor_test_support ${ARG_LIBRARIES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE pellucor_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE pellucor_test_main)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;PELLUCOR_MAKER_HOST=www.kestrix.example"
               TIMEOUT 120)
endfunction()
