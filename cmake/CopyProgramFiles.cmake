# Copies the static files of the program folder (SRC) into it (DST). Files under Reports/ and
# GridDB/ are copied only when missing: the report designer saves the user's templates there,
# and every list saves the user's column layout, and a rebuild must not undo them. Delete a
# template or a layout to get the shipped one back.
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(f IN LISTS files)
  set(dst "${DST}/${f}")
  if(f MATCHES "^(Reports|GridDB)/" AND EXISTS "${dst}")
    continue()
  endif()
  get_filename_component(dir "${dst}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SRC}/${f}" "${dst}" ONLY_IF_DIFFERENT)
endforeach()
