# From a folder of tagged audio files to the running player's list, through the Windows
# mkplaylist (included by tests/e2e/CMakeLists.txt).
add_test(NAME e2e_maker_list
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/maker_list.sh $<TARGET_FILE:Player> $<TARGET_FILE_DIR:wintool>
                 $<TARGET_FILE:mkplaylist> $<TARGET_FILE:tabledump>)
set_tests_properties(e2e_maker_list PROPERTIES TIMEOUT 300 LABELS e2e)
