# The playlist list on the running program (included by tests/e2e/CMakeLists.txt).
add_executable(list_render list_render.cpp)
target_link_libraries(list_render PRIVATE gdi32)
add_e2e_test(NAME e2e_list_cyrillic SCRIPT list_cyrillic.sh)
add_e2e_test(NAME e2e_list_wheel SCRIPT list_wheel.sh)
