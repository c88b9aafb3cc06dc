# Runs window-shot and checks that it wrote a PNG of the window's size.
# -DSHOT=<window-shot> -DOUT=<png> -DARGS=<extra options separated by |>
set(EXPECTED_WIDTH 1295)
set(EXPECTED_HEIGHT 823)

string(REPLACE "|" ";" ARGS "${ARGS}")
file(REMOVE ${OUT})
execute_process(COMMAND ${SHOT} ${OUT} ${ARGS} RESULT_VARIABLE result TIMEOUT 50)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "window-shot failed: ${result}")
endif()
if(NOT EXISTS ${OUT})
  message(FATAL_ERROR "no image written to ${OUT}")
endif()
file(SIZE ${OUT} size)
if(size LESS 1000)
  message(FATAL_ERROR "image too small: ${size} bytes")
endif()

# PNG: 8-byte signature, then the IHDR chunk whose data starts at byte 16
# with the width and height as big-endian 32-bit numbers.
file(READ ${OUT} signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "not a PNG: ${signature}")
endif()
file(READ ${OUT} header OFFSET 16 LIMIT 8 HEX)
string(SUBSTRING ${header} 0 8 width_hex)
string(SUBSTRING ${header} 8 8 height_hex)
math(EXPR width "0x${width_hex}")
math(EXPR height "0x${height_hex}")
if(NOT width EQUAL EXPECTED_WIDTH OR NOT height EQUAL EXPECTED_HEIGHT)
  message(FATAL_ERROR "image is ${width}x${height}, expected ${EXPECTED_WIDTH}x${EXPECTED_HEIGHT}")
endif()
message(STATUS "${OUT}: ${width}x${height}, ${size} bytes")
