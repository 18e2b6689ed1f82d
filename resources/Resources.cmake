# The embedded resource set, listed here and nowhere else: the front-end under its web paths,
# the page's libraries, the packed word lists, and the application icon in several sizes. The generated
# table gives each file's web path, MIME type and bytes; the host knows no file by name.

set(QM_FRONTEND_DIR "${CMAKE_SOURCE_DIR}/frontend")
set(QM_UPLOT_DIR "${CMAKE_SOURCE_DIR}/node_modules/uplot/dist")
set(QM_XLSX_SOURCE "${CMAKE_SOURCE_DIR}/node_modules/read-excel-file/bundle/read-excel-file.min.js")
set(QM_DOCX_SOURCE "${CMAKE_SOURCE_DIR}/node_modules/mammoth/mammoth.browser.min.js")
set(QM_PDFJS_DIR "${CMAKE_SOURCE_DIR}/node_modules/pdfjs-dist")
set(QM_WORDS_ZIP "${CMAKE_BINARY_DIR}/words.zip")

# A program without its chart, spreadsheet or document libraries or without word lists is not
# a build to ship.
foreach(library "${QM_XLSX_SOURCE}" "${QM_UPLOT_DIR}/uPlot.iife.min.js" "${QM_UPLOT_DIR}/uPlot.min.css"
        "${QM_DOCX_SOURCE}" "${QM_PDFJS_DIR}/build/pdf.min.mjs" "${QM_PDFJS_DIR}/build/pdf.worker.min.mjs")
  if(NOT EXISTS "${library}")
    message(FATAL_ERROR "${library} is missing: run `npm ci` (scripts/install-deps.sh) first")
  endif()
endforeach()
file(GLOB qm_word_lists CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/words/*.txt")
list(SORT qm_word_lists)
if(NOT qm_word_lists)
  message(FATAL_ERROR "no word lists in ${CMAKE_SOURCE_DIR}/words")
endif()

add_custom_command(OUTPUT "${QM_WORDS_ZIP}"
  COMMAND pack_words "${QM_WORDS_ZIP}" ${qm_word_lists}
  DEPENDS pack_words ${qm_word_lists}
  COMMENT "Packing the word lists into words.zip")
add_custom_target(quillmere_resource_files DEPENDS "${QM_WORDS_ZIP}")

# Web path, then the file. Every front-end file the page loads is here.
set(qm_resource_rows
  /index.html "${QM_FRONTEND_DIR}/index.html"
  /css/files.css "${QM_FRONTEND_DIR}/css/files.css"
  /css/layout.css "${QM_FRONTEND_DIR}/css/layout.css"
  /css/print.css "${QM_FRONTEND_DIR}/css/print.css"
  /css/sync.css "${QM_FRONTEND_DIR}/css/sync.css"
  /css/stats.css "${QM_FRONTEND_DIR}/css/stats.css"
  /css/theme.css "${QM_FRONTEND_DIR}/css/theme.css"
  /img/tutor.png "${QM_FRONTEND_DIR}/img/tutor.png"
  /img/tile.png "${QM_FRONTEND_DIR}/img/tile.png"
  /img/tile-soft.png "${QM_FRONTEND_DIR}/img/tile-soft.png"
  /img/shadow-frame.png "${QM_FRONTEND_DIR}/img/shadow-frame.png"
  /img/shadow-card.png "${QM_FRONTEND_DIR}/img/shadow-card.png"
  /img/shadow-type.png "${QM_FRONTEND_DIR}/img/shadow-type.png"
  /img/motif-dot.svg "${QM_FRONTEND_DIR}/img/motif-dot.svg"
  /img/motif-q.svg "${QM_FRONTEND_DIR}/img/motif-q.svg"
  /img/motif-quill.svg "${QM_FRONTEND_DIR}/img/motif-quill.svg"
  /js/app.js "${QM_FRONTEND_DIR}/js/app.js"
  /js/audio.js "${QM_FRONTEND_DIR}/js/audio.js"
  /js/avatar.js "${QM_FRONTEND_DIR}/js/avatar.js"
  /js/book.js "${QM_FRONTEND_DIR}/js/book.js"
  /js/bridge.js "${QM_FRONTEND_DIR}/js/bridge.js"
  /js/commands.js "${QM_FRONTEND_DIR}/js/commands.js"
  /js/contract.js "${QM_FRONTEND_DIR}/js/contract.js"
  /js/dom.js "${QM_FRONTEND_DIR}/js/dom.js"
  /js/documents.js "${QM_FRONTEND_DIR}/js/documents.js"
  /js/dot_painter.js "${QM_FRONTEND_DIR}/js/dot_painter.js"
  /js/done.js "${QM_FRONTEND_DIR}/js/done.js"
  /js/errors.js "${QM_FRONTEND_DIR}/js/errors.js"
  /js/files.js "${QM_FRONTEND_DIR}/js/files.js"
  /js/frame_loop.js "${QM_FRONTEND_DIR}/js/frame_loop.js"
  /js/import_preview.js "${QM_FRONTEND_DIR}/js/import_preview.js"
  /js/library.js "${QM_FRONTEND_DIR}/js/library.js"
  /js/memory_stats.js "${QM_FRONTEND_DIR}/js/memory_stats.js"
  /js/notice.js "${QM_FRONTEND_DIR}/js/notice.js"
  /js/practice.js "${QM_FRONTEND_DIR}/js/practice.js"
  /js/print_sheet.js "${QM_FRONTEND_DIR}/js/print_sheet.js"
  /js/sync.js "${QM_FRONTEND_DIR}/js/sync.js"
  /js/row_window.js "${QM_FRONTEND_DIR}/js/row_window.js"
  /js/senses.js "${QM_FRONTEND_DIR}/js/senses.js"
  /js/settings.js "${QM_FRONTEND_DIR}/js/settings.js"
  /js/spreadsheet.js "${QM_FRONTEND_DIR}/js/spreadsheet.js"
  /js/start_requests.js "${QM_FRONTEND_DIR}/js/start_requests.js"
  /js/state.js "${QM_FRONTEND_DIR}/js/state.js"
  /js/stats.js "${QM_FRONTEND_DIR}/js/stats.js"
  /js/typing.js "${QM_FRONTEND_DIR}/js/typing.js"
  /js/undo.js "${QM_FRONTEND_DIR}/js/undo.js"
  /js/vendor_loader.js "${QM_FRONTEND_DIR}/js/vendor_loader.js"
  /js/welcome.js "${QM_FRONTEND_DIR}/js/welcome.js"
  /vendor/read-excel-file.min.js "${QM_XLSX_SOURCE}"
  /vendor/mammoth.browser.min.js "${QM_DOCX_SOURCE}"
  /vendor/pdf.min.mjs "${QM_PDFJS_DIR}/build/pdf.min.mjs"
  /vendor/pdf.worker.min.mjs "${QM_PDFJS_DIR}/build/pdf.worker.min.mjs"
  /vendor/uPlot.iife.min.js "${QM_UPLOT_DIR}/uPlot.iife.min.js"
  /vendor/uPlot.min.css "${QM_UPLOT_DIR}/uPlot.min.css"
  /words.zip "${QM_WORDS_ZIP}")

# The character maps pdf.js needs for Chinese fonts a PDF names but does not carry.
file(GLOB qm_cmaps "${QM_PDFJS_DIR}/cmaps/*GB*.bcmap")
list(SORT qm_cmaps)
foreach(cmap ${qm_cmaps})
  get_filename_component(cmap_name "${cmap}" NAME)
  list(APPEND qm_resource_rows "/vendor/cmaps/${cmap_name}" "${cmap}")
endforeach()

function(qm_mime_of path out)
  get_filename_component(ext "${path}" LAST_EXT)
  string(TOLOWER "${ext}" ext)
  set(types .html text/html .css text/css .js application/javascript .png image/png
            .svg image/svg+xml .zip application/zip .json application/json
            .mjs application/javascript .bcmap application/octet-stream)
  list(FIND types "${ext}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "no MIME type for embedded file ${path}")
  endif()
  math(EXPR at "${at} + 1")
  list(GET types ${at} mime)
  set(${out} "${mime}" PARENT_SCOPE)
endfunction()

set(qm_embed_args "")
set(qm_decls "")
set(qm_file_rows "")
set(qm_icon_rows "")
set(qm_index 0)
macro(qm_embed file)
  set(qm_symbol qm_res_${qm_index})
  list(APPEND qm_embed_args ${qm_symbol} "${file}")
  string(APPEND qm_decls
    "extern \"C\" const char ${qm_symbol}[];\nextern \"C\" const char ${qm_symbol}_end[];\n")
  set(qm_bytes "${qm_symbol}, static_cast<std::size_t>(${qm_symbol}_end - ${qm_symbol})")
  math(EXPR qm_index "${qm_index} + 1")
endmacro()

list(LENGTH qm_resource_rows qm_rows_len)
set(i 0)
while(i LESS qm_rows_len)
  list(GET qm_resource_rows ${i} web_path)
  math(EXPR j "${i} + 1")
  list(GET qm_resource_rows ${j} file)
  if(NOT EXISTS "${file}" AND NOT file STREQUAL QM_WORDS_ZIP)
    message(FATAL_ERROR "embedded file missing: ${file}")
  endif()
  qm_mime_of("${web_path}" mime)
  qm_embed("${file}")
  string(APPEND qm_file_rows "    {\"${web_path}\", \"${mime}\", ${qm_bytes}},\n")
  math(EXPR i "${i} + 2")
endwhile()

file(GLOB qm_icons CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/resources/icons/quillmere-*.png")
list(SORT qm_icons)
foreach(icon ${qm_icons})
  qm_embed("${icon}")
  string(APPEND qm_icon_rows "    {\"\", \"image/png\", ${qm_bytes}},\n")
endforeach()

set(qm_asm "${CMAKE_BINARY_DIR}/generated/resources.S")
set(qm_table "${CMAKE_BINARY_DIR}/generated/resources_table.cpp")
file(GENERATE OUTPUT "${qm_table}" CONTENT
"// Generated by resources/Resources.cmake.
#include <cstddef>

#include \"resources/embedded_resources.h\"

${qm_decls}
namespace quillmere {

std::span<const nimbra::EmbeddedFile> EmbeddedResources() {
    static const nimbra::EmbeddedFile files[] = {
${qm_file_rows}    };
    return files;
}

std::span<const nimbra::EmbeddedFile> EmbeddedIcons() {
    static const nimbra::EmbeddedFile icons[] = {
${qm_icon_rows}    };
    return icons;
}

}  // namespace quillmere
")
embed_files("${qm_asm}" ${qm_embed_args})

add_library(quillmere_resources STATIC "${qm_asm}" "${qm_table}")
target_link_libraries(quillmere_resources PUBLIC nimbra_host)
add_dependencies(quillmere_resources quillmere_resource_files)
