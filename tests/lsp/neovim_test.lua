-- Run by neovim_test.sh in headless Neovim: starts quoll-lsp for a .s buffer the way the README shows,
-- waits for the diagnostics and asks for the hover of a built-in command; writes what came back to OUT.
local server, source, out = os.getenv("QUOLL_LSP"), os.getenv("QUOLL_SOURCE"), os.getenv("QUOLL_OUT")
local lines = {}
local function finish()
  vim.fn.writefile(lines, out)
  vim.cmd("qall!")
end

vim.api.nvim_create_autocmd({ "BufReadPost", "BufNewFile" }, {
  pattern = { "*.s", "*.si", "*.ui" },
  callback = function(args)
    local id = vim.lsp.start_client({ name = "quoll-lsp", cmd = { server }, root_dir = vim.fn.getcwd() })
    vim.lsp.buf_attach_client(args.buf, id)
  end,
})
vim.cmd("edit " .. source)
local buf = vim.api.nvim_get_current_buf()
vim.wait(10000, function() return #vim.diagnostic.get(buf) > 0 end, 50)
for _, d in ipairs(vim.diagnostic.get(buf)) do
  table.insert(lines, string.format("diagnostic %d:%d %s %s", d.lnum + 1, d.col + 1, tostring(d.code), d.message))
end
local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = 2, character = 6 } }
local replies = vim.lsp.buf_request_sync(buf, "textDocument/hover", params, 10000) or {}
for _, reply in pairs(replies) do
  if reply.result and reply.result.contents then
    for _, line in ipairs(vim.split(reply.result.contents.value, "\n")) do table.insert(lines, "hover " .. line) end
  end
end
finish()
