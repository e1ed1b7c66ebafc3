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

-- Every line of the sample, its indent taken away, gets its indent back from the indent file.
local function check_indent()
  vim.cmd('edit ' .. vim.fn.fnameescape(sample))
  vim.bo.shiftwidth = 4
  vim.bo.expandtab = true
  local expected = {}
  for lnum = 1, vim.fn.line('$') do expected[lnum] = vim.fn.indent(lnum) end
  vim.cmd([[silent %s/^\s\+//e]])
  vim.cmd('normal! gg=G')
  for lnum = 1, vim.fn.line('$') do
    local got = vim.fn.indent(lnum)
    check(got == expected[lnum], string.format('line %d: indent %d, expected %d: %s', lnum, got, expected[lnum],
      vim.trim(vim.fn.getline(lnum))))
  end
end

local PARTS = { syntax = check_highlighting, filetype = check_file_types_and_settings, indent = check_indent }

vim.cmd('packadd matchit')
vim.cmd('filetype plugin indent on')
vim.cmd('syntax on')
local ok, err = pcall(PARTS[part])
if not ok then table.insert(results, 'FAIL: ' .. tostring(err)) end
table.insert(results, 'checks: ' .. checked)
vim.fn.writefile(results, os.getenv('QUOLL_OUT'))
vim.cmd('qall!')
