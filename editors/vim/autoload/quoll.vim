" Helpers of the Quoll file type: recognising a Quoll source and finding an included file.

" The lines a source is recognised by: a text line, an include of the main source's directory, a procedure,
" a definition block, a configuration block, the end of a loop or case, a key bound to a call.
let s:quoll_lines = '\c^\s*\%('
      \ . '\$'
      \ . '\|#include\s*\['
      \ . '\|\%(\%(public\|protected\|forward\)\s\+\)\=\%(\%(integer\|string\)\s\+\)\=proc\s\+\h\w*\s*('
      \ . '\|\%(keydef\|helpdef\|datadef\|cmdmap\)\s\+\h\w*\s*\%(//.*\)\=$'
      \ . '\|menu\%(bar\)\=\s\+\h\w*\s*('
      \ . '\|\%(end\)\=config\s*\%(//.*\)\=$'
      \ . '\|\%(endwhile\|endloop\|endfor\|enddo\|endcase\)\>'
      \ . '\|\%(<[^>]\+>\s*\)\+\h\w*\s*('
      \ . '\)'

" Whether the current buffer's first 200 lines look like Quoll; an XML file never does.
function! quoll#LooksLikeQuoll() abort
  let lines = getline(1, 200)
  if get(filter(copy(lines), 'v:val =~ "\\S"'), 0, '') =~ '^\s*<?xml'
    return 0
  endif
  return !empty(filter(lines, 'v:val =~ s:quoll_lines'))
endfunction

" Makes the buffer a Quoll source, also after a file type whose plugins leave no way to undo them (they would
" keep Quoll's from loading).
function! quoll#SetFileType() abort
  unlet! b:did_ftplugin b:did_indent
  set filetype=quoll
endfunction

" The file an include names, for 'includeexpr': quotes and brackets dropped, backslashes read as separators,
" looked for from the current directory and then from the source's own; where no file is spelled so, a file
" whose name differs only in letter case, as the compiler finds it.
function! quoll#IncludeName(name) abort
  let name = tr(substitute(a:name, '^[[:space:]["'']*\|[]"''[:space:]]*$', '', 'g'), '\', '/')
  for dir in [getcwd(), expand('%:p:h')]
    let path = name =~ '^/' ? name : dir . '/' . name
    if filereadable(path)
      return path
    endif
    let wanted = tolower(fnamemodify(path, ':t'))
    let found = filter(glob(escape(fnamemodify(path, ':h'), '\*?[') . '/*', 1, 1),
          \ 'tolower(fnamemodify(v:val, ":t")) ==# wanted && filereadable(v:val)')
    if !empty(found)
      return found[0]
    endif
  endfor
  return name
endfunction
