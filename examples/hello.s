$ hello.s: the smallest macro
// Main is the procedure the editor runs when the macro is loaded.
proc Main()
    Message("Hello from Quoll")
end
