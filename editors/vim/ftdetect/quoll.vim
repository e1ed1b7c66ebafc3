" Quoll sources: .si always; .s and .ui when their text looks like Quoll, since assembler sources and other
" interface formats use the same extensions.
autocmd BufNewFile,BufRead *.si call quoll#SetFileType()
autocmd BufNewFile,BufRead *.s,*.ui if quoll#LooksLikeQuoll() | call quoll#SetFileType() | endif
