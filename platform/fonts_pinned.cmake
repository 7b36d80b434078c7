# The console fonts pinned, checked after fontgen has made the glyph tables:
#   cmake -DFONT8=... -DFONT8_SHA256=... -DFONT16=... -DFONT16_SHA256=...
#         -DGENERATED=... -DPINNED=... -DOUTPUT=... -P fonts_pinned.cmake
# Each font file (FONT8 the 8x8 font, FONT16 the 8x16 one) is compared with
# the sha256 of the pinned font package's file, and each row of the tables
# fontgen generated (GENERATED, one row per code page 852 byte of kFont8x8,
# then of kFont8x16) with its checksum in PINNED. Glyphs of the game that
# differ stop the build, naming the table, its font file and the bytes whose
# glyphs differ. A font file that differs only where the game does not look
# is named with both checksums, and the generated file is put in place as
# OUTPUT, as it is when all is as pinned.
# With -DPIN=ON it writes PINNED from GENERATED instead (after a deliberate
# change of the fonts, whose files' sha256 platform/CMakeLists.txt sets).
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

set(files_differ "")
foreach(font FONT8 FONT16)
  file(SHA256 ${${font}} sum)
  if(NOT sum STREQUAL "${${font}_SHA256}")
    string(APPEND files_differ "\n  ${${font}}: sha256 ${sum}, pinned ${${font}_SHA256}")
  endif()
endforeach()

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
  string(APPEND report "\n  kFont8x8 (from ${FONT8}): the glyphs of bytes${differ_8}")
endif()
if(differ_16)
  string(APPEND report "\n  kFont8x16 (from ${FONT16}, short glyphs from ${FONT8}): the glyphs of bytes${differ_16}")
endif()
if(report)
  if(files_differ)
    string(APPEND report "\nThe font files that are not the pinned ones:${files_differ}")
  endif()
  message(FATAL_ERROR "The console fonts give the game other glyphs than the pinned ones (console-setup-linux 1.221):"
                      "${report}\nThe screens would no longer look as they should. Build with the pinned font "
                      "package, or check the new glyphs and pin them (cmake -DPIN=ON, see platform/fonts_pinned.cmake).")
endif()
if(files_differ)
  message(STATUS "The console fonts are not the pinned font files (console-setup-linux 1.221), but the glyphs "
                 "the game uses are unchanged: going on.${files_differ}")
endif()
file(RENAME ${GENERATED} ${OUTPUT})
