# Copies the static files of the program folder (SRC) into it (DST). Files under Reports/ are
# copied only when missing: the report designer saves the user's layouts there, and a rebuild
# must not undo them. Delete a template to get the shipped one back.
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(f IN LISTS files)
  set(dst "${DST}/${f}")
  if(f MATCHES "^Reports/" AND EXISTS "${dst}")
    continue()
  endif()
  get_filename_component(dir "${dst}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${SRC}/${f}" "${dst}" ONLY_IF_DIFFERENT)
endforeach()
