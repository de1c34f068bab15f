# What a screen reader reads of the running program: the list and the player bar through the
# accessibility interface, from another process (included by tests/e2e/CMakeLists.txt).
add_e2e_test(NAME e2e_access SCRIPT access.sh)
