# Everything of the cross build beyond the portable core: the Win32 units, the DLL, the host tool
# and the tests that run under Wine.
# GetProcAddress results are cast to their real signatures by design.
add_compile_options(-Wno-cast-function-type)
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0501 WINVER=0x0501)

file(GLOB QEX_WIN32_SOURCES CONFIGURE_DEPENDS
  src/platform/*.cpp src/engine/*.cpp src/forms/*.cpp src/dialogs/*.cpp)
list(FILTER QEX_WIN32_SOURCES EXCLUDE REGEX "_posix\\.cpp$")
list(REMOVE_ITEM QEX_WIN32_SOURCES ${QEX_SYSTEM_SOURCES})
foreach(unit IN LISTS QEX_CORE_SOURCES)
  list(REMOVE_ITEM QEX_WIN32_SOURCES ${CMAKE_SOURCE_DIR}/${unit})
endforeach()

set(QEX_SYSTEM_LIBS user32 gdi32 advapi32 comctl32 comdlg32 shell32 ole32 uuid)
add_library(qexlib STATIC ${QEX_WIN32_SOURCES})
target_link_libraries(qexlib PUBLIC qexcore ${QEX_SYSTEM_LIBS})

# The C++ runtime and winpthread go into every binary, so that only Windows DLLs are imported.
set(QEX_STATIC_RUNTIME -static -static-libgcc -static-libstdc++)

file(GLOB QEX_RESOURCE_SCRIPTS CONFIGURE_DEPENDS resources/*.rc)
# windres does not report what a script includes: rebuild the scripts when a layout, a bitmap or
# the manifest changes.
file(GLOB QEX_RESOURCE_INPUTS CONFIGURE_DEPENDS resources/layouts/* resources/*.bmp resources/*.manifest)
file(GLOB QEX_LIBRARY_SOURCES CONFIGURE_DEPENDS src/library/*.cpp)
add_library(QExExp SHARED ${QEX_LIBRARY_SOURCES} ${QEX_RESOURCE_SCRIPTS}
  ${CMAKE_SOURCE_DIR}/src/library/QExExp.def)
set_target_properties(QExExp PROPERTIES PREFIX "" OUTPUT_NAME QExExp
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_libraries(QExExp PRIVATE qexlib)
target_link_options(QExExp PRIVATE ${QEX_STATIC_RUNTIME} -Wl,--enable-stdcall-fixup)
set_property(TARGET QExExp APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/library/QExExp.def)

add_executable(qexhost tools/qexhost/qexhost.cpp)
set_target_properties(qexhost PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
target_link_options(qexhost PRIVATE ${QEX_STATIC_RUNTIME})
target_link_libraries(qexhost PRIVATE user32)
add_dependencies(qexhost QExExp)

# Test programs. Helpers shared by the test programs live in tests/support.
file(GLOB QEX_TEST_SUPPORT CONFIGURE_DEPENDS tests/support/*.cpp)
add_library(qex_testsupport STATIC ${QEX_TEST_SUPPORT})
target_include_directories(qex_testsupport PUBLIC tests/support)
target_link_libraries(qex_testsupport PUBLIC qexlib qex_gtest)
target_compile_definitions(qex_testsupport PUBLIC
  QEX_BUILD_DIR="${CMAKE_BINARY_DIR}" QEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

function(qex_test_program name)
  cmake_parse_arguments(T "SERIAL" "" "SOURCES;RESOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_RESOURCES})
  target_link_libraries(${name} PRIVATE qex_testsupport qex_gtest_main)
  target_link_options(${name} PRIVATE ${QEX_STATIC_RUNTIME})
  add_dependencies(${name} QExExp qexhost)
  gtest_add_tests(TARGET ${name} TEST_PREFIX "${name}." TEST_LIST added
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  if(T_SERIAL)
    # Registry keys, files of the prefix and the display are shared by every test of the prefix.
    set_tests_properties(${added} PROPERTIES RESOURCE_LOCK wineprefix)
  endif()
endfunction()

file(GLOB QEX_UNIT_TESTS CONFIGURE_DEPENDS tests/unit/*.cpp)
qex_test_program(unit_tests SOURCES ${QEX_UNIT_TESTS})

file(GLOB QEX_INTEGRATION_TESTS CONFIGURE_DEPENDS tests/integration/*.cpp)
if(QEX_INTEGRATION_TESTS)
  qex_test_program(integration_tests SERIAL SOURCES ${QEX_INTEGRATION_TESTS})
endif()

file(GLOB QEX_GUI_TESTS CONFIGURE_DEPENDS tests/gui/*.cpp)
file(GLOB QEX_GUI_TEST_RESOURCES CONFIGURE_DEPENDS tests/gui/*.rc)
set_source_files_properties(${QEX_RESOURCE_SCRIPTS} ${QEX_GUI_TEST_RESOURCES}
  PROPERTIES OBJECT_DEPENDS "${QEX_RESOURCE_INPUTS}")
if(QEX_GUI_TESTS)
  qex_test_program(gui_tests SERIAL SOURCES ${QEX_GUI_TESTS} RESOURCES ${QEX_GUI_TEST_RESOURCES})
endif()

# Small helper binaries that tests build and load (a fake help control, for instance).
file(GLOB QEX_TEST_FIXTURE_DIRS CONFIGURE_DEPENDS LIST_DIRECTORIES true tests/fixtures/*)
foreach(dir IN LISTS QEX_TEST_FIXTURE_DIRS)
  if(EXISTS ${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endforeach()

add_test(NAME imports_only_system_dlls
  COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:QExExp> -DOBJDUMP=i686-w64-mingw32-objdump
          -P ${CMAKE_SOURCE_DIR}/cmake/check-dll.cmake)
