# Makes the page's folder whole after a build: the icons copied in, then the
# build's name, taken from the folder's contents, written into the page
# (index.html) and, with every file's SHA-256, into the service worker
# (sw.js). A file is written only when it changes.
#   cmake -DSITE=DIR -DPAGE=DIR -DICONS=DIR -P seal.cmake
cmake_minimum_required(VERSION 3.25)
foreach(size 32 192 512)
  file(COPY_FILE ${ICONS}/${size}.png ${SITE}/icon-${size}.png ONLY_IF_DIFFERENT)
endforeach()

# The build's name: the digest of every file but the two written here, and
# of the templates of those two.
file(GLOB files RELATIVE ${SITE} LIST_DIRECTORIES false ${SITE}/*)
list(REMOVE_ITEM files index.html sw.js)
list(SORT files)
set(contents "")
foreach(name IN LISTS files)
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND contents "${name} ${digest}\n")
endforeach()
file(SHA256 ${PAGE}/index.html digest)
string(APPEND contents "index.html ${digest}\n")
file(SHA256 ${PAGE}/sw.js digest)
string(APPEND contents "sw.js ${digest}\n")
string(SHA256 build "${contents}")
string(SUBSTRING ${build} 0 16 BUILD)

function(write_if_changed path text)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path}.part "${text}")
  file(RENAME ${path}.part ${path})
endfunction()

file(READ ${PAGE}/index.html page)
string(REPLACE "@BUILD@" ${BUILD} page "${page}")
write_if_changed(${SITE}/index.html "${page}")

# Every file the page can ask for, with its digest, for the worker to check.
list(APPEND files index.html)
list(SORT files)
set(FILES "[\n")
foreach(name IN LISTS files)
  file(SHA256 ${SITE}/${name} digest)
  string(APPEND FILES "  ['${name}', '${digest}'],\n")
endforeach()
string(APPEND FILES "]")
file(READ ${PAGE}/sw.js worker)
string(REPLACE "@BUILD@" ${BUILD} worker "${worker}")
string(REPLACE "@FILES@" "${FILES}" worker "${worker}")
write_if_changed(${SITE}/sw.js "${worker}")
