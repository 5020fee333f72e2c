# Run by CPack on the staged tree before it packs the .deb: Debian wants the man page and
# the changelog compressed, without a time stamp, and the copyright beside the docs.
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
file(GLOB_RECURSE man_pages ${root}/*/share/man/*.1)
set(doc_dirs "")
file(GLOB_RECURSE docs ${root}/*/share/doc/brisko-tolvy/copyright)
foreach(page IN LISTS man_pages)
  execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(copyright IN LISTS docs)
  get_filename_component(dir ${copyright} DIRECTORY)
  execute_process(COMMAND gzip -9nc ${CPACK_TOLVY_CHANGELOG} OUTPUT_FILE ${dir}/changelog.gz
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(NOT man_pages OR NOT docs)
  message(FATAL_ERROR "the staged tree in ${root} lacks the man page or the copyright")
endif()
