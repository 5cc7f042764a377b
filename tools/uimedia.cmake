# The game's UI media: what tools/mediagen draws for the forms (skins,
# pictures, effect sets), the forms, text tables and levels copied from
# media/, and the bitmap fonts rendered from DejaVu Sans with its licence
# beside them.
# Included by tools/CMakeLists.txt before the media targets; the targets made
# here are added to the archive's dependencies there.

set(_ui_media ${PROJECT_BINARY_DIR}/run/Testing/Vantrel/Media)

# Written by mediagen (uiskins.cpp, uipictures.cpp, uieffects.cpp).
set(_ui_generated
    uiFrame.tga uiPanel.tga uiDialog.tga uiButton.tga uiButtonDown.tga uiButtonHover.tga uiTooltip.tga uiControls.tga
    uiField.tga uiListSkin.tga
    uiSliderBar.tga uiSliderKnob.tga uiFocus.tga uiCheckBox.tga uiCheckMark.tga uiRule.tga
    uiLogo.tga uiPublisher.tga uiDemo.tga uiHighlight.tga uiLife.tga uiBomb.tga uiUpgradePip.tga
    uiMultiplier.tga uiMusicNext.tga uiProgress.tga
    uiEffects.kfx uiFades.kfx)
foreach(_i RANGE 1 5)
  list(APPEND _ui_generated uiUpgrade${_i}.tga)
endforeach()
foreach(_i 01 02 03 04 05 06 07 08 09 10)
  list(APPEND _ui_generated uiAchieve${_i}.tga)
endforeach()
foreach(_i RANGE 1 30)
  string(LENGTH "${_i}" _len)
  if(_len EQUAL 1)
    set(_i 0${_i})
  endif()
  list(APPEND _ui_generated uiMission${_i}.tga)
endforeach()
foreach(_tip Aim Fire Boost Bomb Currency Multiplier Upgrade Pause Wrap Enemy)
  list(APPEND _ui_generated uiTip${_tip}.tga)
endforeach()
list(TRANSFORM _ui_generated PREPEND ${_ui_media}/)
set(VANTREL_UI_GENERATED ${_ui_generated})
set(VANTREL_UI_RECIPES ${PROJECT_SOURCE_DIR}/media/forms/uiEffectSets.recipe)

# Tool that draws one form of the generated media into a PNG (not run by the build).
add_executable(formshot formshot.cpp)
kv_executable_defaults(formshot)
target_include_directories(formshot PRIVATE ${STB_INCLUDE_DIR})
target_link_libraries(formshot PRIVATE kv_app)

if(VANTREL_MEDIA)
  # The hand-written forms, text tables, tips and mission map, and the
  # levels with their spawn scripts, as they are.
  file(GLOB _ui_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/media/forms/*.kfr
       ${PROJECT_SOURCE_DIR}/media/text/*.txt ${PROJECT_SOURCE_DIR}/media/fonts/*.txt
       ${PROJECT_SOURCE_DIR}/media/levels/*.lvl ${PROJECT_SOURCE_DIR}/media/levels/*.txt)
  set(_ui_copies)
  foreach(_source ${_ui_sources})
    get_filename_component(_name ${_source} NAME)
    add_custom_command(OUTPUT ${_ui_media}/${_name}
      COMMAND ${CMAKE_COMMAND} -E copy ${_source} ${_ui_media}/${_name}
      DEPENDS ${_source}
      VERBATIM)
    list(APPEND _ui_copies ${_ui_media}/${_name})
  endforeach()
  add_custom_target(ui_text_media ALL DEPENDS ${_ui_copies})

  # The forms' fonts: DejaVu Sans at three sizes (text, menus, titles).
  set(_dejavu_sans /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
  set(_ui_fonts)
  foreach(_font "uiFontText 17" "uiFontMenu 22" "uiFontTitle 36")
    separate_arguments(_font)
    list(GET _font 0 _name)
    list(GET _font 1 _size)
    add_custom_command(OUTPUT ${_ui_media}/${_name}.kft
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_ui_media}
      COMMAND fontmaker ${_dejavu_sans} ${_size} ${_ui_media}/${_name}.kft
      DEPENDS fontmaker ${_dejavu_sans}
      COMMENT "Rendering ${_name}.kft"
      VERBATIM)
    list(APPEND _ui_fonts ${_ui_media}/${_name}.kft)
  endforeach()
  add_custom_target(ui_fonts ALL DEPENDS ${_ui_fonts})
endif()
