# Run by cpack before it packs: the time stamped on every file of the package
# is SOURCE_DATE_EPOCH, which cpack honours; unless the caller sets one, it is
# the time of the commit being packed, so that two builds of one commit in
# different folders, at different times, give the same bytes. Outside a git
# clone (an unpacked source archive) the files keep their build times.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${CPACK_QV_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE qv_commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE qv_git_status ERROR_QUIET)
  if(qv_git_status EQUAL 0 AND qv_commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${qv_commit_time}")
  endif()
endif()
