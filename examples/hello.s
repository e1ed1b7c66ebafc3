// hello.s: the smallest macro, a Main procedure that greets the user.
proc Main()
    Message("Hello from Quoll")
end
