# Fails when a translation is out of step with the sources: lupdate, run on a
# copy, would change the committed file (a text added, changed or gone), or
# an entry is unfinished, vanished or obsolete.
# Usage: cmake -DLUPDATE=… -DPROJECT_IN=…/quvan_app_project.cmake -DGENERATE=…/GenerateLUpdateProject.cmake
#              -DTS=…/quvan_en.ts -DWORK=<scratch folder> -P CheckTranslations.cmake
file(MAKE_DIRECTORY ${WORK})
# The list of sources lupdate reads, as the update_translations target makes it.
set(PROJECT ${WORK}/project.json)
execute_process(COMMAND ${CMAKE_COMMAND} -DIN_FILE=${PROJECT_IN} -DOUT_FILE=${PROJECT} -P ${GENERATE}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "could not list the sources for lupdate (${result})")
endif()
get_filename_component(name ${TS} NAME)
set(copy ${WORK}/${name})
configure_file(${TS} ${copy} COPYONLY)
execute_process(
  COMMAND ${LUPDATE} -project ${PROJECT} -ts ${copy}
          -source-language zh_CN -target-language en -locations none -no-obsolete -silent
  RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${result})")
endif()
file(READ ${TS} committed)
file(READ ${copy} updated)
if(NOT committed STREQUAL updated)
  message(FATAL_ERROR "${name} is out of step with the sources: run "
                      "`cmake --build <build> --target update_translations` and translate what is new")
endif()
string(REGEX MATCHALL "type=\"(unfinished|vanished|obsolete)\"" open "${committed}")
list(LENGTH open count)
if(count GREATER 0)
  message(FATAL_ERROR "${name}: ${count} entries are unfinished, vanished or obsolete")
endif()
message(STATUS "${name}: every text is translated")
