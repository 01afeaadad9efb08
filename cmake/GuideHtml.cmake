# The Japanese guide as HTML pages, for ヘルプ → ガイド (F1) and the package:
# each page of docs/ja rendered by cmark-gfm (CommonMark with the tables the
# pages use), links between pages pointed at the .html files, its pictures
# and a small style sheet beside it, README.md as index.html (the table of
# contents), and each page with a line of links to the contents and to the
# pages before and after it.
#
#   cmake -DCMARK=cmark-gfm -DSOURCE_DIR=docs/ja -DCSS=guide.css -DOUTPUT_DIR=DIR -P GuideHtml.cmake
cmake_minimum_required(VERSION 3.25)
foreach(variable CMARK SOURCE_DIR CSS OUTPUT_DIR)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "GuideHtml.cmake needs -D${variable}=...")
  endif()
endforeach()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)

# The pages in reading order: the contents first, then the chapters by number.
file(GLOB chapters RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/[0-9]*.md)
list(SORT chapters)
set(pages README.md ${chapters})

function(html_name page out)
  if(page STREQUAL "README.md")
    set(${out} index.html PARENT_SCOPE)
  else()
    string(REGEX REPLACE "\\.md$" ".html" name "${page}")
    set(${out} ${name} PARENT_SCOPE)
  endif()
endfunction()

function(escape_html text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The page's title: its first heading, without Markdown's code marks.
function(page_title page out)
  file(STRINGS ${SOURCE_DIR}/${page} headings REGEX "^# " LIMIT_COUNT 1 ENCODING UTF-8)
  string(REGEX REPLACE "^# +" "" title "${headings}")
  string(REPLACE "`" "" title "${title}")
  escape_html("${title}" title)
  set(${out} "${title}" PARENT_SCOPE)
endfunction()

# A Japanese paragraph is wrapped in the Markdown source; a line break
# between two Japanese characters is no space in Japanese text, so it goes
# (outside preformatted blocks, whose lines are the reader's to copy).
function(join_japanese_lines html out)
  set(result "")
  while(TRUE)
    string(FIND "${html}" "<pre" start)
    if(start EQUAL -1)
      set(prose "${html}")
      set(html "")
    else()
      string(SUBSTRING "${html}" 0 ${start} prose)
      string(SUBSTRING "${html}" ${start} -1 html)
    endif()
    # Any byte outside printable ASCII and the white space is a part of a
    # UTF-8 character, and the pages' characters beyond ASCII are Japanese.
    string(REGEX REPLACE "([^\t\n -~])\n([^\t\n -~])" "\\1\\2" prose "${prose}")
    string(APPEND result "${prose}")
    if(html STREQUAL "")
      break()
    endif()
    string(FIND "${html}" "</pre>" end)
    if(end EQUAL -1)
      string(APPEND result "${html}")
      break()
    endif()
    math(EXPR end "${end} + 6")
    string(SUBSTRING "${html}" 0 ${end} block)
    string(SUBSTRING "${html}" ${end} -1 html)
    string(APPEND result "${block}")
  endwhile()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# A link to page number `index` of the reading order, its title between
# `before` and `after`.
function(page_link index rel before after out)
  list(GET pages ${index} page)
  html_name(${page} html)
  page_title(${page} title)
  set(${out} "<a rel=\"${rel}\" href=\"${html}\">${before}${title}${after}</a>" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${OUTPUT_DIR})
list(LENGTH pages count)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  list(GET pages ${index} page)
  html_name(${page} target)
  page_title(${page} title)
  execute_process(COMMAND ${CMARK} --to html --validate-utf8 -e table -e strikethrough
                          ${SOURCE_DIR}/${page}
                  OUTPUT_VARIABLE body ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${CMARK} could not render ${SOURCE_DIR}/${page}: ${error}")
  endif()
  # Links to other pages of the guide: to their HTML, anchors kept.
  string(REGEX REPLACE "href=\"README\\.md([#\"])" "href=\"index.html\\1" body "${body}")
  string(REGEX REPLACE "href=\"([^\":/#]+)\\.md([#\"])" "href=\"\\1.html\\2" body "${body}")
  # The pages' notes for the guide's own checks (HTML comments) stay out.
  string(REPLACE "<!-- raw HTML omitted -->\n" "" body "${body}")
  join_japanese_lines("${body}" body)

  # The line of links: the contents, the page before and the page after.
  set(links "")
  if(index GREATER 0)
    math(EXPR before "${index} - 1")
    page_link(${before} prev "← " "" before_link)
    string(APPEND links "<a href=\"index.html\">目次</a> ${before_link}")
  endif()
  if(index LESS last)
    math(EXPR after "${index} + 1")
    page_link(${after} next "" " →" after_link)
    string(APPEND links " ${after_link}")
  endif()

  file(WRITE ${OUTPUT_DIR}/${target}.new
"<!DOCTYPE html>
<html lang=\"ja\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title} — Quillane 利用の手引き</title>
<link rel=\"stylesheet\" href=\"guide.css\">
</head>
<body>
<nav class=\"pages\">${links}</nav>
<main>
${body}</main>
<nav class=\"pages\">${links}</nav>
</body>
</html>
")
  file(RENAME ${OUTPUT_DIR}/${target}.new ${OUTPUT_DIR}/${target})
endforeach()

file(COPY ${CSS} DESTINATION ${OUTPUT_DIR})
file(COPY ${SOURCE_DIR}/images DESTINATION ${OUTPUT_DIR})
