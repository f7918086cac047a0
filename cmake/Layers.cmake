# The layer order of the source tree, bottom up: what cmake/CheckLayers.cmake holds every C++
# file to. One row per room:
#   name   folder (or single file) below the root   rooms it may include   outside headers
# A file belongs to the room with the longest folder that holds it. A room may include its own
# files and those of the rooms it lists, which must all come before it in this table: that keeps
# the rooms free of include loops. Groups (below) stand for several rooms.
# Outside headers a room may include beyond the standard and codec libraries:
#   os      the operating system's call headers (unistd.h, sys/*, pthread.h, windows.h, ...)
#   window  window and audio library headers (Qt, SDL, X11, ...)
set(ORV_ROOMS
  # The toolkit. core/System.cpp is the one file outside the backends that calls the system.
  "core        platform/core              -                                                    -"
  "system      platform/core/System.cpp   core                                                 os"
  "graphics    platform/graphics          core                                                 -"
  "backend     platform/backend           core,graphics                                        -"
  "services    platform/services          core,graphics,backend                                -"
  "forms       platform/forms             core,graphics,backend,services                       -"
  # The backends beside the interface: leaves that programs and tests pick and install.
  "headless    platform/backend/headless  platform                                             os"
  "qt          platform/backend/qt        platform                                             os,window"
  "sdl         platform/backend/sdl       platform                                             os,window"
  # The layers over the toolkit. The GIF component is three, each over the one before: the reader
  # (blocks to frame bitmaps, and its LZW codec) knows only bitmaps, the composer draws the
  # frames, and the control over both (gif/ itself) builds on components/ (its timer); none of
  # them knows controls.
  "controls    controls                   platform                                             -"
  "components  components                 platform                                             -"
  "gifreader   gif/reader                 core,graphics                                        -"
  "gifcomposer gif/composer               core,graphics,gifreader                              -"
  "gif         gif                        platform,components,gifreader,gifcomposer            -"
  # The launcher: a Qt Widgets window of its own, not a form of the player.
  "launcher    launcher                   platform,components,gifs                             window"
  "app         app                        platform,qt,sdl,controls,components,gifs,launcher    -"
  "tools       tools                      platform,headless,qt,sdl,controls,components,gifs,app -"
  # Outside the program: the sample title's generator, tests, fuzz targets and benchmarks, which
  # may share the tests' support code.
  "content     content                    -                                                    window"
  "tests       tests                      program,content                                      os"
  # Tests of the Qt backend that send it Qt's own events.
  "qttests     tests/qt                   program,content                                      os,window"
  "fuzz        fuzz                       program,content,tests                                os"
  "bench       bench                      program,content,tests                                os,window"
  # The launcher's tests drive its Qt widgets, and a drag source for the desktop tests is one.
  "launchtests tests/launcher             program,content,tests                                os,window")

set(ORV_ROOM_GROUPS
  "platform    core,graphics,backend,services,forms"
  "gifs        gifreader,gifcomposer,gif"
  "program     platform,headless,qt,sdl,controls,components,gifs,launcher,app,tools")
