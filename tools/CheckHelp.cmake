# Runs a tool with --help in an empty folder and checks that it answers with
# a usage text that names it, on standard output, with exit code 0, and does
# nothing else: no file appears (no output named "--help", no console built
# that leaves setting.json or logs behind).
# -DTOOL=<program> -DNAME=<tool name> -DDIR=<scratch folder> [-DREQUIRE=<text the usage must hold>]
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
execute_process(COMMAND ${TOOL} --help WORKING_DIRECTORY ${DIR}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NAME} --help: exit ${result}\n${out}${err}")
endif()
string(TOLOWER "${out}" lower)
if(NOT lower MATCHES "usage: [^\n]*${NAME}")
  message(FATAL_ERROR "${NAME} --help: no usage line naming the tool on standard output:\n${out}")
endif()
if(DEFINED REQUIRE)
  string(FIND "${out}" "${REQUIRE}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${NAME} --help does not say \"${REQUIRE}\":\n${out}")
  endif()
endif()
file(GLOB_RECURSE left LIST_DIRECTORIES true ${DIR}/*)
if(left)
  message(FATAL_ERROR "${NAME} --help left files behind: ${left}")
endif()
message(STATUS "${NAME} --help:\n${out}")
