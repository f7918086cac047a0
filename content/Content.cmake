# The GIF writer stands alone (no Qt): tests and benchmarks use it to make inputs.
add_library(orv_gifenc STATIC ${CMAKE_CURRENT_LIST_DIR}/GifEncoder.cpp ${CMAKE_CURRENT_LIST_DIR}/Quantizer.cpp)
target_include_directories(orv_gifenc PUBLIC ${PROJECT_SOURCE_DIR})
orv_warnings(orv_gifenc)

# The generator is a build-time art tool: it draws with Qt and runs during the build,
# so it is built without the sanitizer flags of the preset (its own sources, not orv_gifenc),
# keeping a sanitizer build from failing on leaks inside Qt or fontconfig.
file(GLOB gen_srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_executable(orv_gen_content ${gen_srcs})
set_property(TARGET orv_gen_content PROPERTY COMPILE_OPTIONS "")
set_property(TARGET orv_gen_content PROPERTY LINK_OPTIONS "")
target_include_directories(orv_gen_content PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(orv_gen_content PRIVATE Qt6::Gui JPEG::JPEG)
# Drawing and quantizing 18 pictures is slow unoptimised.
target_compile_options(orv_gen_content PRIVATE -O2)
orv_warnings(orv_gen_content)

set(content_data ${ORV_RUN_DIR}/Data)
set(content_buttons ${CMAKE_BINARY_DIR}/content/buttons)
set(content_outputs
  ${content_data}/Shell00.GDT ${content_data}/Shell01.GDT ${content_data}/LineUp.GDT
  ${content_data}/Shell02.GDT ${content_data}/HS000.GDT ${content_data}/HSCmnt.GDT
  ${ORV_RUN_DIR}/Orvantis.ini ${ORV_RUN_DIR}/System/CLICKWAV.DAT
  ${content_buttons}/PBack.bmp ${content_buttons}/BBack.bmp ${content_buttons}/BHSView.bmp
  ${content_buttons}/BHSComment.bmp ${content_buttons}/BQuitLineUp.bmp)
foreach(n RANGE 1 12)
  string(LENGTH "${n}" len)
  if(len EQUAL 1)
    set(n "00${n}")
  else()
    set(n "0${n}")
  endif()
  list(APPEND content_outputs ${content_data}/HS${n}.JDT)
endforeach()
file(MAKE_DIRECTORY ${ORV_RUN_DIR}/Windows ${ORV_RUN_DIR}/System ${content_data} ${content_buttons})

add_custom_command(
  OUTPUT ${content_outputs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          $<TARGET_FILE:orv_gen_content> ${ORV_RUN_DIR} ${content_buttons}
  DEPENDS orv_gen_content
  COMMENT "Drawing the sample title"
  VERBATIM)
add_custom_target(sample_title ALL DEPENDS ${content_outputs})

# The program's icon, scalable and at the fixed sizes the desktop asks for.
set(content_icons ${CMAKE_BINARY_DIR}/content/icons)
set(icon_outputs ${content_icons}/orvantis.svg)
foreach(size 48 64 128 256)
  list(APPEND icon_outputs ${content_icons}/orvantis-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_outputs}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:orv_gen_content> --icons ${content_icons}
  DEPENDS orv_gen_content
  COMMENT "Drawing the program's icon"
  VERBATIM)
add_custom_target(program_icons ALL DEPENDS ${icon_outputs})
set(ORV_ICON_DIR ${content_icons} CACHE INTERNAL "")
