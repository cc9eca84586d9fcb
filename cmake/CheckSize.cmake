# cmake -DFILE=path -DLIMIT=bytes -P CheckSize.cmake: fails when the file is
# larger than LIMIT bytes.
file(SIZE "${FILE}" size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${FILE} is ${size} bytes, over its limit of ${LIMIT} bytes.")
endif()
message(STATUS "${FILE}: ${size} bytes (limit ${LIMIT})")
