# Embeds files into an object with the assembler's .incbin: fast to compile, no giant arrays.
# embed_files(<asm output> <symbol> <file> [<symbol> <file> ...])
# Each file becomes `extern "C" const char <symbol>[]` ending at `<symbol>_end`.
function(embed_files asm_out)
  set(args ${ARGN})
  set(text "")
  set(files "")
  list(LENGTH args n)
  set(i 0)
  while(i LESS n)
    list(GET args ${i} symbol)
    math(EXPR j "${i} + 1")
    list(GET args ${j} file)
    string(APPEND text
      ".section .rodata.${symbol},\"a\"\n"
      ".balign 16\n"
      ".global ${symbol}\n"
      "${symbol}:\n"
      ".incbin \"${file}\"\n"
      ".global ${symbol}_end\n"
      "${symbol}_end:\n"
      ".byte 0\n")
    list(APPEND files "${file}")
    math(EXPR i "${i} + 2")
  endwhile()
  string(APPEND text ".section .note.GNU-stack,\"\",@progbits\n")
  file(GENERATE OUTPUT "${asm_out}" CONTENT "${text}")
  # The assembler's inputs are invisible to CMake: without this an edited file is not re-embedded.
  set_source_files_properties("${asm_out}" PROPERTIES OBJECT_DEPENDS "${files}" GENERATED TRUE)
endfunction()
