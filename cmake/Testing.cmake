# lp_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#             [TIMEOUT <seconds>] [GUI])
# Turns test sources into one GoogleTest executable registered with CTest.
# GUI tests run on Qt's offscreen platform with a private runtime directory and
# no scale-factor variables, so pixels are exact and independent of the desktop.
# lp_timeout(<var> <seconds>): a test's time limit, which only tells a hang
# from a slow run: three times longer in the sanitizer build, which runs the
# same work several times slower (more so on a two-core machine under load).
function(lp_timeout var seconds)
  if(LP_SANITIZE)
    math(EXPR seconds "${seconds} * 3")
  endif()
  set(${var} ${seconds} PARENT_SCOPE)
endfunction()

function(lp_add_test)
  cmake_parse_arguments(T "GUI" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  lp_warnings_as_errors(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  # GUI tests get a main that owns a QApplication; the rest use GoogleTest's own.
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE lp_gui_test_main)
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  lp_timeout(T_TIMEOUT ${T_TIMEOUT})
  set(env "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=;QT_SCREEN_SCALE_FACTORS=;QT_AUTO_SCREEN_SCALE_FACTOR=;QT_ENABLE_HIGHDPI_SCALING=0")
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()

# lp_add_script_test(NAME <name> COMMAND <cmd...> [TIMEOUT <seconds>] [LABELS <labels...>])
# Registers a shell-driven test (end to end: real X server, real HTTP).
function(lp_add_script_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "COMMAND;LABELS" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  lp_timeout(T_TIMEOUT ${T_TIMEOUT})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "LP_BUILD_DIR=${CMAKE_BINARY_DIR};LP_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
