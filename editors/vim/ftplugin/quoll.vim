" Vim file type plugin for Quoll sources: comments, includes for gf and [i, and % between the words of a block.

if exists("b:did_ftplugin")
  finish
endif
let b:did_ftplugin = 1
let s:cpo_save = &cpo
set cpo&vim

setlocal commentstring=//\ %s
setlocal comments=s1:/*,mb:*,ex:*/,://
setlocal formatoptions-=t formatoptions+=croql

" #include "name" and #include ["name"]: the name is all that stands between the quotes.
let &l:include = '\c^\s*#include\s*\[\=\s*["'']\zs[^"'']*'
setlocal includeexpr=quoll#IncludeName(v:fname)
setlocal path=.,,

let b:undo_ftplugin = "setlocal commentstring< comments< formatoptions< include< includeexpr< path<"

" matchit: the words of every block, outside comments, strings, text lines and keys. Blocks that end with "end"
" begin at the start of a line, a procedure in the first column (a procedure of a dll block has no end of its
" own); "if" and "else" of a directive are not those of a statement.
if exists("loaded_matchit")
  let b:match_ignorecase = 1
  let b:match_skip = 's:Comment\|String\|TextLine\|Key'
  let b:match_words =
        \ '\%(#\s*\)\@<!\<if\>:\%(#\s*\)\@<!\<elseif\>:\%(#\s*\)\@<!\<else\>:\%(#\s*\)\@<!\<endif\>,'
        \ . '\<while\>:\<endwhile\>,'
        \ . '\<repeat\>:\<until\>,'
        \ . '\<loop\>:\<endloop\>,'
        \ . '\<for\>:\<endfor\>,'
        \ . '\<do\>:\<enddo\>,'
        \ . '\<case\>:\<when\>:\<otherwise\>:\<endcase\>,'
        \ . '\<config\>:\<endconfig\>,'
        \ . '#if\%(n\=def\|n\=exist\)\=\>:#else\>:#endif\>,'
        \ . '\%(^\%(\%(public\|protected\)\s\+\)\=\%(\%(integer\|string\)\s\+\)\=\)\@<=proc\>'
        \ . '\|\%(^\s*\)\@<=\%(keydef\>\%(\s*=\)\@!\|cmdmap\>\|menu\%(bar\)\=\>\|helpdef\>\|datadef\>\|dll\>\|binary\>\)'
        \ . ':\%(^\s*\)\@<=end\>'
  let b:undo_ftplugin .= " | unlet! b:match_ignorecase b:match_skip b:match_words"
endif

let &cpo = s:cpo_save
unlet s:cpo_save
