" Vim indent file for Quoll: top-level declarations and labels in the first column; one level in for the body of
" every block (procedures, statement blocks, when and otherwise of case, cmdmap and its entries, menus, help and
" data definitions, config, dll); key lines in the first column (in keydef blocks too), their statements lined up
" after the keys; continued lines under their open bracket or first name, else two levels in; directives in the
" first column or one level inside their #if section.

if exists("b:did_indent")
  finish
endif
let b:did_indent = 1

setlocal indentexpr=GetQuollIndent(v:lnum)
setlocal indentkeys=!^F,o,O,0<<>,0[,0$
setlocal indentkeys+=0=~end,0=~endif,0=~else,0=~elseif,0=~endwhile,0=~until,0=~endloop,0=~endfor,0=~enddo
setlocal indentkeys+=0=~endcase,0=~when,0=~otherwise,0=~endconfig
setlocal nolisp autoindent
let b:undo_indent = "setlocal indentexpr< indentkeys< lisp< autoindent<"

if exists("*GetQuollIndent")
  finish
endif
let s:cpo_save = &cpo
set cpo&vim

" The heading of a procedure that has a body: in the first column, "forward" not in front.
let s:procedure = '\c^\%(\%(public\|protected\)\s\+\)\=\%(\%(integer\|string\)\s\+\)\=proc\>'
" The first word of a block that ends with "end" or "endconfig" (keydef as an option of a menu or cmdmap is none).
let s:block_word = '\%(keydef\>\%(\s*=\)\@!\|cmdmap\>\|menu\%(bar\)\=\>\|helpdef\>\|datadef\>\|dll\>\|binary\>\|config\>\)'
" Lines that stand in the first column: declarations, the ends of their blocks.
let s:top_level = '\c^\s*\%(\%(public\|protected\|forward\)\>\|\%(\%(integer\|string\)\s\+\)\=proc\>\|'
      \ . s:block_word . '\|end\>\|endconfig\>\)'
" Lines that tell which top-level block the lines below them stand in.
let s:block_edge = s:procedure . '\|^<\|\c^\s*\%(end\>\|endconfig\>\|' . s:block_word . '\)'
" A line that only defines a label.
let s:label = '^\s*\h\w*\s*:\s*\%(//.*\)\=$'
" The keys that begin a key line: all up to each ">" (a ">" right after "<" is the key itself).
let s:key_prefix = '^\s*\%(<\%(>[^>]*\|[^>]\+\)>\s*\)\+'
" A key literal inside a line, as far as brackets and operators can be told from it.
let s:key_literal = '\%([[:alnum:]_)\]]\)\@<!<\%(>[^> ]*\|[^> ]\+\%(\s\+[^> ]\+\)\=\)>'
" What is no code for counting brackets and finding the last word: strings, comments and keys.
let s:not_code = '"[^"]*"\=\|''[^'']*''\=\|/\*.\{-}\%(\*/\|$\)\|//.*\|' . s:key_literal
" The word that ends each statement block after its first word ("" for when and otherwise, which end at the next).
let s:block_end = {'if': 'endif', 'elseif': 'endif', 'else': 'endif', 'while': 'endwhile', 'repeat': 'until',
      \ 'loop': 'endloop', 'for': 'endfor', 'do': 'enddo', 'case': 'endcase', 'when': '', 'otherwise': ''}
" For each word that closes or divides a statement block: the block's first word, its last word, and how many
" levels in from the first word's line it stands.
let s:block_part = {'endif': ['if', 'endif', 0], 'else': ['if', 'endif', 0], 'elseif': ['if', 'endif', 0],
      \ 'endwhile': ['while', 'endwhile', 0], 'until': ['repeat', 'until', 0], 'endloop': ['loop', 'endloop', 0],
      \ 'endfor': ['for', 'endfor', 0], 'enddo': ['do', 'enddo', 0], 'endcase': ['case', 'endcase', 0],
      \ 'when': ['case', 'endcase', 1], 'otherwise': ['case', 'endcase', 1]}

" The syntax group at a place, "" when syntax highlighting is off.
function! s:SyntaxAt(lnum, col) abort
  return exists("b:current_syntax") ? synIDattr(synID(a:lnum, a:col, 0), "name") : ''
endfunction

" Whether a line begins inside a block comment (and not with its "/*").
function! s:InBlockComment(lnum) abort
  let line = getline(a:lnum)
  let first = match(line, '\S')
  return first >= 0 && line[first : first + 1] !=# '/*' && s:SyntaxAt(a:lnum, first + 1) =~# 'BlockComment'
endfunction

" Whether a line gives no indent to the lines after it: blank, a comment, a directive, a text line or a label.
function! s:IsNoCode(lnum) abort
  return getline(a:lnum) =~ '^\s*\%($\|//\|/\*\|#\|\$\)' || getline(a:lnum) =~ s:label
        \ || s:InBlockComment(a:lnum)
endfunction

" The nearest line at or above a line that holds code, or 0.
function! s:PrevCode(lnum) abort
  let lnum = a:lnum
  while lnum > 0 && s:IsNoCode(lnum)
    let lnum -= 1
  endwhile
  return lnum
endfunction

" A line's code: its keys at the start turned into blanks, strings and keys inside it into as many letters, and
" comments dropped, so that brackets and the last word can be found.
function! s:Code(lnum) abort
  let line = getline(a:lnum)
  let keys = matchend(line, s:key_prefix)
  let out = keys > 0 ? repeat(' ', keys) : ''
  let at = max([keys, 0])
  while 1
    let [text, start, end] = matchstrpos(line, s:not_code, at)
    if start < 0
      break
    endif
    let out .= strpart(line, at, start - at) . (text =~ '^/[/*]' ? '' : repeat(text[0] == '<' ? 'K' : 'S', end - start))
    let at = end
  endwhile
  return out . strpart(line, at)
endfunction

" The position of the innermost bracket that the code leaves open, or -1.
function! s:InnermostOpen(code) abort
  let open = []
  for i in range(len(a:code))
    if a:code[i] =~ '[([]'
      call add(open, i)
    elseif a:code[i] =~ '[)\]]' && !empty(open)
      call remove(open, -1)
    endif
  endfor
  return empty(open) ? -1 : open[-1]
endfunction

" Whether a line's statement goes on in the next line: a bracket left open, or a comma or an operator at its end.
function! s:Continues(lnum) abort
  let code = s:Code(a:lnum)
  return s:InnermostOpen(code) >= 0 || code =~? '\%([-+*/&|^~=<>,]\|\<\%(and\|or\|not\|mod\|shl\|shr\|in\)\)\s*$'
endfunction

" The first line of the statement that a line belongs to.
function! s:StatementStart(lnum) abort
  let start = a:lnum
  let prev = s:PrevCode(start - 1)
  while prev > 0 && s:Continues(prev)
    let start = prev
    let prev = s:PrevCode(prev - 1)
  endwhile
  return start
endfunction

" The column where a line's statements begin: after the keys of a key line, -1 when nothing follows them.
function! s:CodeIndent(lnum) abort
  let line = getline(a:lnum)
  let keys = matchend(line, s:key_prefix)
  if keys < 0
    return indent(a:lnum)
  endif
  return line[keys :] =~ '^\s*\%(//.*\)\=$' ? -1 : strdisplaywidth(strpart(line, 0, keys))
endfunction

" Whether the lines after a line go one level in: it begins a block (but a keydef, whose key lines stand in the
" first column), a cmdmap entry, or a statement block that it does not also end.
function! s:Opens(lnum) abort
  let line = getline(a:lnum)
  if line =~ s:procedure || line =~ '\c^\s*\%(keydef\>\)\@!' . s:block_word || line =~ '^\s*\['
    return 1
  endif
  let code = s:Code(a:lnum)
  let word = tolower(matchstr(code, '^\s*\zs\h\w*'))
  return has_key(s:block_end, word) && (s:block_end[word] ==# '' || code !~? '\<' . s:block_end[word] . '\>')
endfunction

" The first word of the top-level block a line stands in: proc, keydef, cmdmap, menu, menubar, helpdef,
" datadef, dll, binary or config; 'key' after a key line in the first column; 'end' or '' outside any block.
function! s:Enclosing(lnum) abort
  let lnum = a:lnum - 1
  while lnum > 0
    let line = getline(lnum)
    if line =~ s:block_edge && s:SyntaxAt(lnum, 1) !~# 'Comment\|String'
      return line =~ s:procedure ? 'proc' : line =~ '^<' ? 'key' : tolower(matchstr(line, '\h\w*'))
    endif
    let lnum -= 1
  endwhile
  return ''
endfunction

" The line of the statement block's first word that a closing or dividing word belongs to, or 0.
function! s:BlockStart(lnum, first, last) abort
  let view = winsaveview()
  call cursor(a:lnum, 1)
  let skip = exists("b:current_syntax")
        \ ? 'synIDattr(synID(line("."), col("."), 0), "name") =~# "Comment\\|String\\|TextLine\\|Key"' : ''
  let found = searchpair('\c\%(#\s*\)\@<!\<' . a:first . '\>', '', '\c\%(#\s*\)\@<!\<' . a:last . '\>', 'bW', skip)
  call winrestview(view)
  return found
endfunction

" The indent of a directive: #else and #endif under the #if of their section, other directives one level inside
" the section they stand in, else in the first column.
function! s:DirectiveIndent(lnum) abort
  let view = winsaveview()
  call cursor(a:lnum, 1)
  let skip = exists("b:current_syntax") ? 'synIDattr(synID(line("."), col("."), 0), "name") =~# "Comment"' : ''
  let start = searchpair('\c^\s*#if\%(n\=def\|n\=exist\)\=\>', '', '\c^\s*#endif\>', 'bW', skip)
  call winrestview(view)
  if start <= 0
    return 0
  endif
  return indent(start) + (getline(a:lnum) =~? '^\s*#\%(else\|endif\)\>' ? 0 : shiftwidth())
endfunction

" The indent of a continued line: under the first thing after the innermost open bracket; under the first name of
" a declaration; else two levels in from its statement's first line, and where the line before it already was.
function! s:ContinuedIndent(prev) abort
  let code = s:Code(a:prev)
  let open = s:InnermostOpen(code)
  if open >= 0
    let after = match(code, '\S', open + 1)
    if after >= 0
      return strdisplaywidth(strpart(getline(a:prev), 0, after))
    endif
  endif
  let start = s:StatementStart(a:prev)
  if start != a:prev
    return indent(a:prev)
  endif
  let names = matchend(code, '\c^\s*\%(constant\|integer\|string\|register\)\s\+')
  if open < 0 && names >= 0
    return strdisplaywidth(strpart(getline(a:prev), 0, names))
  endif
  return max([s:CodeIndent(start), indent(start)]) + 2 * shiftwidth()
endfunction

function! GetQuollIndent(lnum) abort
  let line = getline(a:lnum)
  let sw = shiftwidth()
  if s:InBlockComment(a:lnum)
    " A comment's lines that begin with "*" stand under its first "*"; the others stay where they are.
    return line =~ '^\s*\*' ? indent(search('/\*', 'bnW')) + 1 : -1
  endif
  if line =~ '^\s*#'
    return s:DirectiveIndent(a:lnum)
  endif
  if line =~ '^\s*\$' || line =~ s:label
    return 0
  endif
  let word = tolower(matchstr(line, '^\s*\zs\h\w*'))
  if has_key(s:block_part, word)
    let [first, last, levels] = s:block_part[word]
    let start = s:BlockStart(a:lnum, first, last)
    if start > 0
      return max([s:CodeIndent(start), indent(start)]) + levels * sw
    endif
  endif
  if line =~ s:top_level
    return line =~? '^\s*\%(\%(integer\|string\)\s\+\)\=proc\>' && s:Enclosing(a:lnum) =~# '^\%(dll\|binary\)$' ? sw : 0
  endif
  if line =~ '^\s*<'
    return 0
  endif
  if line =~ '^\s*\[' && s:Enclosing(a:lnum) ==# 'cmdmap'
    return sw
  endif
  if (word =~# '^\%(integer\|string\|constant\|register\)$' || getline(a:lnum - 1) =~ '^\s*$')
        \ && s:Enclosing(a:lnum) =~# '^\%(key\|end\|\)$'
    " A declaration after key lines, and whatever follows them after a blank line, is top-level again.
    return 0
  endif
  let prev = s:PrevCode(a:lnum - 1)
  if prev == 0
    return 0
  endif
  if s:Continues(prev)
    return s:ContinuedIndent(prev)
  endif
  let start = s:StatementStart(prev)
  let indent = s:CodeIndent(start)
  if indent < 0
    return indent(start) + sw
  endif
  return s:Opens(start) ? indent + sw : indent
endfunction

let &cpo = s:cpo_save
unlet s:cpo_save
