# cmake -DVELM_SOURCE_DIR=<tree> -DWORK=<folder> -DRULE=<windows|forbidden|none> -DEXPECT=<regex> -P LinkRules.cmake
# Configures the fixture tree and checks that it fails with the expected message, or succeeds when EXPECT is
# empty.
file(REMOVE_RECURSE "${WORK}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${CMAKE_CURRENT_LIST_DIR}/LinkRulesFixture" -B "${WORK}"
            "-DVELM_SOURCE_DIR=${VELM_SOURCE_DIR}" "-DRULE=${RULE}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX REPLACE "[ \t\r\n]+" " " err "${err}") # CMake wraps its messages
if(EXPECT STREQUAL "")
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "a tree that keeps the rules was refused:\n${err}")
    endif()
elseif(rc EQUAL 0)
    message(FATAL_ERROR "a tree that breaks the rule '${RULE}' was accepted")
elseif(NOT err MATCHES "${EXPECT}")
    message(FATAL_ERROR "refused for another reason than '${EXPECT}':\n${err}")
endif()
