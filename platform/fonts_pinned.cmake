# The glyphs the game uses, pinned: each row of the tables fontgen generated
# (GENERATED, one row per code page 852 byte of kFont8x8, then of kFont8x16)
# is checked against its checksum in PINNED. A font package whose glyphs
# differ stops the build naming the table, its font file and the bytes that
# differ; otherwise the generated file is put in place as OUTPUT.
#   cmake -DGENERATED=... -DPINNED=... -DOUTPUT=... -P fonts_pinned.cmake
# With -DPIN=ON it writes PINNED from GENERATED instead (after a deliberate
# change of the fonts).
file(STRINGS ${GENERATED} rows REGEX "^    {")
list(LENGTH rows count)
if(NOT count EQUAL 512)
  message(FATAL_ERROR "${GENERATED}: expected 512 glyph rows, found ${count}")
endif()
set(sums)
foreach(row IN LISTS rows)
  string(REGEX REPLACE "  //.*" "" glyph "${row}")
  string(SHA256 sum "${glyph}")
  string(SUBSTRING ${sum} 0 16 sum)
  list(APPEND sums ${sum})
endforeach()

if(PIN)
  string(REPLACE ";" "\n" text "${sums}")
  file(WRITE ${PINNED} "${text}\n")
  return()
endif()

file(STRINGS ${PINNED} pinned)
set(differ_8 "")
set(differ_16 "")
foreach(i RANGE 511)
  list(GET sums ${i} sum)
  list(GET pinned ${i} want)
  if(NOT sum STREQUAL want)
    math(EXPR byte "${i} % 256" OUTPUT_FORMAT HEXADECIMAL)
    if(i LESS 256)
      string(APPEND differ_8 " ${byte}")
    else()
      string(APPEND differ_16 " ${byte}")
    endif()
  endif()
endforeach()
set(report "")
if(differ_8)
  string(APPEND report "\n  kFont8x8 (from Uni2-VGA8.psf.gz): the glyphs of bytes${differ_8}")
endif()
if(differ_16)
  string(APPEND report "\n  kFont8x16 (from Uni2-VGA16.psf.gz, short glyphs from Uni2-VGA8.psf.gz): the glyphs of bytes${differ_16}")
endif()
if(report)
  message(FATAL_ERROR "The console fonts give the game other glyphs than the pinned ones (console-setup-linux 1.221):"
                      "${report}\nThe screens would no longer look as they should. Build with the pinned font "
                      "package, or check the new glyphs and pin them (cmake -DPIN=ON, see platform/fonts_pinned.cmake).")
endif()
if(FONTS_CHANGED)
  message(STATUS "The console fonts differ from the pinned ones, but the glyphs the game uses are unchanged.")
endif()
file(RENAME ${GENERATED} ${OUTPUT})
