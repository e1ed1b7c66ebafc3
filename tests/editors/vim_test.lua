-- Headless Neovim with the Quoll runtime files: one part of their checks (QUOLL_PART), each failure a line of the
-- result file, which ends with the number of checks made.
local cases_dir = os.getenv('QUOLL_CASES')
local part = os.getenv('QUOLL_PART')
local sample = cases_dir .. '/sample.si'
local results = {}
local checked = 0

-- Counts a check and records its message when it fails.
local function check(ok, message)
  checked = checked + 1
  if not ok then table.insert(results, 'FAIL: ' .. message) end
end

-- The rows of highlight_cases.txt: context, text, Vim group and TextMate scope.
local function highlight_cases()
  local rows = {}
  for line in io.lines(cases_dir .. '/highlight_cases.txt') do
    if line:match('%S') and not line:match('^# ') then
      local fields = vim.split(line, '|', { plain = true })
      assert(#fields == 4, 'a row without four fields: ' .. line)
      rows[#rows + 1] = vim.tbl_map(vim.trim, fields)
    end
  end
  return rows
end

-- The line and column of the first place where text follows context on one line of the buffer, or nil.
local function find_place(context, text)
  for lnum, line in ipairs(vim.api.nvim_buf_get_lines(0, 0, -1, false)) do
    local at = line:find(context, 1, true)
    if at then return lnum, line:find(text, at, true) end
  end
end

-- The first line whose text without leading blanks begins with a prefix, or nil.
local function line_starting(prefix)
  for lnum, line in ipairs(vim.api.nvim_buf_get_lines(0, 0, -1, false)) do
    if vim.startswith(vim.trim(line), prefix) then return lnum end
  end
end

-- The syntax group at each place of the table.
local function check_highlighting()
  vim.cmd('edit ' .. vim.fn.fnameescape(sample))
  for _, row in ipairs(highlight_cases()) do
    local context, text, group = row[1], row[2], row[3]
    local lnum, col = find_place(context, text)
    if not lnum or not col then
      check(false, string.format("'%s' after '%s' is not in the sample", text, context))
    else
      local found = vim.fn.synIDattr(vim.fn.synID(lnum, col, 1), 'name')
      check(found == group, string.format("%d:%d '%s': group '%s', expected '%s'", lnum, col, text, found, group))
    end
  end
end

-- The file types of Quoll sources and of other files with the same extensions.
local FILE_TYPES = {
  { 'main.s', { '// greets', 'proc Main()', 'end' }, 'quoll' },
  { 'lines.s', { '$ a text line', 'integer count' }, 'quoll' },
  { 'keys.s', { '<Ctrl K> <B>  BegFile()' }, 'quoll' },
  { 'start.s', { '\t.text', '\t.globl main', 'main:', '\tmovl $1, %eax', '\tret' }, 'asm' },
  { 'masm.s', { 'Main proc near', '\tret', 'Main endp', 'end' }, 'asm' },
  { 'interface.ui', { 'config', '    TabWidth = 4', 'endconfig' }, 'quoll' },
  { 'form.ui', { '<?xml version="1.0" encoding="UTF-8"?>', '<ui version="4.0">', '</ui>' }, 'xml' },
  { 'system.si', { '\tmovl $1, %eax' }, 'quoll' },
}

-- The places that % goes to from the first line that begins with the first entry, in turn.
local MATCHES = {
  { 'if n <= 0', 'elseif n > 100', 'else', 'endif', 'if n <= 0' },
  { 'integer proc Depth', 'end' },
  { 'case Lower', 'when ".s"', 'otherwise', 'endcase', 'case Lower' },
  { 'config', 'endconfig' },
  { 'keydef ListKeys', 'end ListKeys' },
  { '#ifdef WIN32', '#endif' },
}

-- File types, the editing settings of a Quoll buffer, gf on an include and the block words that % joins.
local function check_file_types_and_settings()
  for _, case in ipairs(FILE_TYPES) do
    local name, lines, filetype = case[1], case[2], case[3]
    vim.fn.writefile(vim.tbl_map(function(l) return (l:gsub('\\t', '\t')) end, lines), name)
    vim.cmd('edit ' .. name)
    local found = vim.bo.filetype
    check(found == filetype, string.format("%s: file type '%s', expected '%s'", name, found, filetype))
  end

  vim.fn.writefile({ 'constant HIGHLIGHT = 1' }, 'colours.si')
  vim.fn.writefile({ '#include "Colours.SI"', 'proc Main()', 'end' }, 'includer.s')
  vim.cmd('edit includer.s')
  check(vim.bo.commentstring == '// %s', "commentstring is '" .. vim.bo.commentstring .. "'")
  vim.api.nvim_win_set_cursor(0, { 1, 11 })
  local ok, err = pcall(vim.cmd, 'normal! gf')
  check(ok and vim.fn.expand('%:t') == 'colours.si', 'gf on the include went to ' .. vim.fn.expand('%') .. ' '
    .. tostring(err))

  vim.cmd('edit ' .. vim.fn.fnameescape(sample))
  for _, stops in ipairs(MATCHES) do
    local lnum = line_starting(stops[1])
    vim.api.nvim_win_set_cursor(0, { lnum, #vim.fn.getline(lnum):match('^%s*') })
    for i = 2, #stops do
      vim.cmd('normal %')
      local at = vim.trim(vim.fn.getline('.'))
      check(vim.startswith(at, stops[i]),
        string.format("%% from '%s' went to '%s', expected '%s'", stops[i - 1], at, stops[i]))
    end
  end
end

-- The sources whose indent the indent file gives back as written: the sample, the examples and the guide's blocks,
-- each as a name and its lines.
local function indented_sources()
  local root = cases_dir .. '/../..'
  local sources = { { 'sample.si', vim.fn.readfile(sample) } }
  for _, name in ipairs({ 'examples/interface.ui', 'examples/macros.s' }) do
    table.insert(sources, { name, vim.fn.readfile(root .. '/' .. name) })
  end
  local block
  for lnum, line in ipairs(vim.fn.readfile(root .. '/docs/guide.md')) do
    if block and line:match('^```') then
      table.insert(sources, block)
      block = nil
    elseif block then
      table.insert(block[2], line)
    elseif line:match('^```quoll') then
      block = { 'docs/guide.md block at line ' .. lnum, {} }
    end
  end
  return sources
end

-- The lines with their indent taken away, but those inside a block comment, whose words stay where they were put
-- (a text line or a line comment opens none).
local function unindented(lines)
  local out, in_comment = {}, false
  for _, line in ipairs(lines) do
    table.insert(out, in_comment and line or (line:gsub('^%s+', '')))
    local code = line:match('^%s*%$') and '' or line:gsub('//.*', '')
    for mark in code:gmatch('[/*][*/]') do
      if mark == '/*' then in_comment = true elseif mark == '*/' then in_comment = false end
    end
  end
  return out
end

-- Every line of each source, its indent taken away, gets its indent back from the indent file.
local function check_indent()
  for _, source in ipairs(indented_sources()) do
    local name, lines = source[1], source[2]
    vim.cmd('enew!')
    vim.api.nvim_buf_set_lines(0, 0, -1, false, unindented(lines))
    vim.bo.filetype = 'quoll'
    vim.bo.shiftwidth = 4
    vim.bo.expandtab = true
    vim.cmd('normal! gg=G')
    for lnum, line in ipairs(lines) do
      local got, expected = vim.fn.indent(lnum), #line:match('^%s*')
      check(got == expected, string.format('%s, line %d: indent %d, expected %d: %s', name, lnum, got, expected,
        vim.trim(line)))
    end
  end
end

-- A procedure and key lines as typed, each line without indent: the indent comes as each line is begun and again
-- as a closing word or a key is typed.
local TYPED = {
  'proc Main()',
  '    if x',
  '        Foo()',
  '    elseif y',
  '        case n',
  '            when 1',
  '                Bar()',
  '            otherwise',
  '                Baz()',
  '        endcase',
  '    endif',
  'end',
  '<F1>  Help()',
  '      Alarm()',
  '<F2>  Exit()',
}

-- What typing TYPED in gives.
local function check_typing()
  vim.cmd('enew!')
  vim.bo.filetype = 'quoll'
  vim.bo.shiftwidth = 4
  vim.bo.expandtab = true
  vim.cmd('normal! i' .. table.concat(vim.tbl_map(vim.trim, TYPED), '\r'))
  local lines = vim.api.nvim_buf_get_lines(0, 0, -1, false)
  for lnum, expected in ipairs(TYPED) do
    check(lines[lnum] == expected, string.format("typed line %d is '%s', expected '%s'", lnum, lines[lnum], expected))
  end
end

local PARTS = {
  syntax = check_highlighting,
  filetype = check_file_types_and_settings,
  indent = function() check_indent() check_typing() end,
}

vim.cmd('packadd matchit')
vim.cmd('filetype plugin indent on')
vim.cmd('syntax on')
local ok, err = pcall(PARTS[part])
if not ok then table.insert(results, 'FAIL: ' .. tostring(err)) end
table.insert(results, 'checks: ' .. checked)
vim.fn.writefile(results, os.getenv('QUOLL_OUT'))
vim.cmd('qall!')
