# The layer check itself: run on small trees laid out like ours, it passes a tree that keeps the
# layer order and names each include that breaks it.
#   cmake -DCHECKER=cmake/CheckLayers.cmake -DWORK=<scratch folder> -P CheckLayersTest.cmake
cmake_minimum_required(VERSION 3.25)

# A tree that keeps the order: "path|content" (\n between lines).
set(kGoodTree
  "platform/core/Component.h|#include <string>"
  "platform/core/System.h|"
  "platform/core/System.cpp|#include <unistd.h>\n#include <sys/stat.h>\n#include \"platform/core/System.h\""
  "platform/graphics/Bitmap.h|#include \"platform/core/Component.h\""
  "platform/graphics/Bitmap.cpp|#include \"Bitmap.h\""
  "platform/services/Thread.h|#include \"platform/core/Component.h\""
  "platform/forms/Controls.h|#include \"platform/graphics/Bitmap.h\"\n#include \"platform/services/Thread.h\""
  "platform/backend/qt/QtBackend.cpp|#include <QtGui/QImage>\n#include \"platform/forms/Controls.h\""
  "platform/backend/qt/QtBackend.h|#include <QWidget>"
  "platform/backend/sdl/SdlAudio.cpp|#include <SDL.h>\n#include <dlfcn.h>"
  "controls/ImgPnl.h|#include \"platform/forms/Controls.h\""
  "components/TimerEx.h|#include \"platform/services/Thread.h\""
  "gif/reader/Lzw.h|#include <cstdint>"
  "gif/reader/GifReader.h|#include \"gif/reader/Lzw.h\"\n#include \"platform/graphics/Bitmap.h\""
  "gif/composer/GifComposer.h|#include \"gif/reader/GifReader.h\"\n#include \"platform/graphics/Bitmap.h\""
  "gif/GIFImage.h|#include \"components/TimerEx.h\"\n#include \"gif/composer/GifComposer.h\"\n#include <zlib.h>"
  "app/Main.h|#include \"controls/ImgPnl.h\"\n#include \"gif/GIFImage.h\""
  "app/res/Layout.cpp|#include \"Generated.inc\""
  "tools/Main.cpp|#include \"app/Main.h\""
  "tests/app/MainTest.cpp|#include <sys/wait.h>\n#include \"app/Main.h\""
  "content/Art.h|#include <QImage>")

# Three entries a case: its name; what the check must say (empty: it passes); the files added to
# the good tree (a path already there is replaced), as path|content, several joined by "&".
set(kCases
  "the good tree passes" "" ""
  "a platform room includes app"
    "\"app/Main.h\" is in app, which forms may not include"
    "platform/forms/Controls.cpp|#include \"app/Main.h\""
  "gif includes controls"
    "\"controls/ImgPnl.h\" is in controls, which gif may not include"
    "gif/GIFImage.cpp|#include \"controls/ImgPnl.h\""
  "the GIF reader includes the composer"
    "\"gif/composer/GifComposer.h\" is in gifcomposer, which gifreader may not include"
    "gif/reader/GifReader.cpp|#include \"gif/composer/GifComposer.h\""
  "the GIF reader includes the control by a relative path"
    "\"../GIFImage.h\" is in gif, which gifreader may not include"
    "gif/reader/GifReader.h|#include \"../GIFImage.h\""
  "the GIF reader reaches past bitmaps into the forms"
    "\"platform/forms/Controls.h\" is in forms, which gifreader may not include"
    "gif/reader/Lzw.cpp|#include \"platform/forms/Controls.h\""
  "the GIF composer includes the control"
    "\"gif/GIFImage.h\" is in gif, which gifcomposer may not include"
    "gif/composer/GifComposer.cpp|#include \"gif/GIFImage.h\""
  "controls include app by a relative path"
    "\"../app/Main.h\" is in app, which controls may not include"
    "controls/ImgPnl.cpp|#include \"../app/Main.h\""
  "a room of the toolkit reaches up"
    "\"platform/forms/Controls.h\" is in forms, which graphics may not include"
    "platform/graphics/Bitmap.cpp|#include \"platform/forms/Controls.h\""
  "Qt outside the backends"
    "controls/ImgPnl.cpp: <QWidget> is a window or audio library header"
    "controls/ImgPnl.cpp|#include <QWidget>"
  "SDL in the application"
    "app/Program.cpp: <SDL2/SDL_audio.h> is a window or audio library header"
    "app/Program.cpp|#include <SDL2/SDL_audio.h>"
  "a thread header in services"
    "platform/services/Thread.cpp: <pthread.h> is an operating-system call header"
    "platform/services/Thread.cpp|#include <pthread.h>"
  "a system header in core beside the wrapper"
    "platform/core/Stream.cpp: <sys/stat.h> is an operating-system call header"
    "platform/core/Stream.cpp|#include <sys/stat.h>"
  "a Windows header in app, spaced out"
    "app/Main.cpp: <windows.h> is an operating-system call header"
    "app/Main.cpp|  #  include <windows.h>"
  "a folder outside the table"
    "extras/Thing.cpp: in no room of the layer table"
    "extras/Thing.cpp|#include <string>"
  "a build tree inside the source tree is left alone"
    ""
    "build/x/CMakeCache.txt|&build/x/moc_Thing.cpp|#include <QWidget>")

set(failures)
set(index 0)
list(LENGTH kCases count)
while(index LESS count)
  math(EXPR first "${index} + 1")
  math(EXPR second "${index} + 2")
  list(GET kCases ${index} name)
  list(GET kCases ${first} want)
  list(GET kCases ${second} added)
  math(EXPR index "${index} + 3")
  math(EXPR number "${index} / 3")
  set(tree "${WORK}/case${number}")
  file(REMOVE_RECURSE "${tree}")
  string(REPLACE "&" ";" added "${added}")
  foreach(entry IN LISTS kGoodTree added)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} path)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${entry}" ${bar} -1 content)
    file(WRITE "${tree}/${path}" "${content}\n")
  endforeach()

  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${tree} -P "${CHECKER}" RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  string(REGEX REPLACE "\n *" " " flat "${out}")
  if(want STREQUAL "")
    if(NOT rc EQUAL 0)
      list(APPEND failures "${name}: the check failed a tree it should pass:\n${out}")
    endif()
  elseif(rc EQUAL 0)
    list(APPEND failures "${name}: the check passed a tree it should fail")
  else()
    string(FIND "${flat}" "${want}" at)
    if(at EQUAL -1)
      list(APPEND failures "${name}: the check did not say '${want}':\n${out}")
    endif()
  endif()
endwhile()

# A table in which a room lists one above it is refused: rooms could then include each other.
set(table "${WORK}/BadLayers.cmake")
file(WRITE "${table}" "set(ORV_ROOMS \"core platform/core graphics -\" \"graphics platform/graphics core -\")\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${WORK}/case1 -DLAYERS=${table} -P "${CHECKER}" RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(FIND "${out}" "core may include graphics, which is not a room below it" at)
if(rc EQUAL 0 OR at EQUAL -1)
  list(APPEND failures "a table with a loop: not refused:\n${out}")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
math(EXPR count "${count} / 3")
message(STATUS "layer check: ${count} trees and the table rule as expected")
