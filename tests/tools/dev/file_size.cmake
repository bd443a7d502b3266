# Fails when FILE is larger than LIMIT bytes, naming both sizes.
file(SIZE "${FILE}" size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${FILE} is ${size} bytes, more than ${LIMIT}")
endif()
message(STATUS "${FILE}: ${size} of at most ${LIMIT} bytes")
