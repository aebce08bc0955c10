# cmake -DSCDOC=... -DSOURCE=page.scd -DOUTPUT=page.1.gz -P make_man_page.cmake
# Turns one scdoc source into a manual page compressed as Debian expects (gzip -9n: no name, no
# time stamp).
get_filename_component(dir ${OUTPUT} DIRECTORY)
get_filename_component(name ${OUTPUT} NAME_WLE)
execute_process(COMMAND ${SCDOC} INPUT_FILE ${SOURCE} OUTPUT_FILE ${dir}/${name}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "scdoc failed on ${SOURCE}")
endif()
execute_process(COMMAND gzip -9nf ${dir}/${name} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${dir}/${name}")
endif()
