$ macros.s: everyday text tools
$ Load it with LoadMacro("macros"), then use the keys listed at the bottom.
$ Ctrl F5 comments a line, Ctrl F6 counts words, Ctrl F7 boxes the block.

/**************************************************************************
  Everyday text tools

  A small collection of commands that help with plain text and source:
  comment and uncomment lines, count words, trim trailing blanks, draw a
  box of dashes around the marked lines and number the lines of a block.
 **************************************************************************/

constant MAX_WIDTH = 72,            // right margin used by the box and the ruler
         BOX_CHAR = '-'

constant COMMENT_SLASH = 1,         // the comment styles we know about
         COMMENT_SEMI,
         COMMENT_HASH,
         COMMENT_REM

integer gUses = 0                   // how often a command of this file ran
integer gStyle = COMMENT_SLASH      // the comment style of the current file
string  gLeader[8] = "// "          // what a comment starts with
string  gLastWord[40] = ""          // the last word looked up

forward integer proc CountWordsInLine(string line)

// Work out the comment style from the extension of the current file.
integer proc StyleForExt(string ext)
    case Lower(ext)
        when ".c", ".cpp", ".h", ".java", ".s", ".ui", ".si"
            return (COMMENT_SLASH)
        when ".asm", ".ini", ".lsp"
            return (COMMENT_SEMI)
        when ".sh", ".py", ".pl", ".mak"
            return (COMMENT_HASH)
        when ".bat", ".cmd"
            return (COMMENT_REM)
    endcase
    return (COMMENT_SLASH)
end

// The text a comment begins with in the given style.
string proc LeaderFor(integer style)
    string leader[8] = ""

    if style == COMMENT_SEMI
        leader = "; "
    elseif style == COMMENT_HASH
        leader = "# "
    elseif style == COMMENT_REM
        leader = "rem "
    else
        leader = "// "
    endif
    return (leader)
end

// Set up the comment style for the file we are in.
proc PickStyle()
    gStyle = StyleForExt(CurrExt())
    gLeader = LeaderFor(gStyle)
end

// Remove blanks and tabs from both ends of s; return how many went.
integer proc StripBlanks(var string s)
    integer before = length(s)

    while length(s) > 0 and s[1] in " ", Chr(9)
        s = s[2:length(s) - 1]
    endwhile
    while length(s) > 0 and s[length(s)] in " ", Chr(9)
        s = s[1:length(s) - 1]
    endwhile
    return (before - length(s))
end

// True when the current line already starts with the comment leader.
integer proc IsCommented()
    string line[255] = GetText(1, CurrLineLen())

    StripBlanks(line)
    return (line[1:length(gLeader)] == gLeader)
end

// Comment the current line, or uncomment it when it is a comment.
proc ToggleComment()
    integer col

    PickStyle()
    PushPosition()
    if IsCommented()
        GotoPos(PosFirstNonWhite())
        DelChar(length(gLeader))
        Message("Uncommented line ", CurrLine())
    else
        col = PosFirstNonWhite()
        GotoPos(iif(col == 0, 1, col))
        InsertText(gLeader, _INSERT_)
        Message("Commented line ", CurrLine())
    endif
    PopPosition()
    gUses = gUses + 1
end

// Count the words of the marked block, or of the whole file without a block.
proc CountWords()
    integer total = 0, lines = 0, first, last, n

    if isBlockInCurrFile()
        first = Query(BlockBegLine)
        last = Query(BlockEndLine)
    else
        first = 1
        last = NumLines()
    endif
    PushPosition()
    for n = first to last
        GotoLine(n)
        total = total + CountWordsInLine(GetText(1, CurrLineLen()))
        lines = lines + 1
    endfor
    PopPosition()
    Message(total, " words in ", lines, " line", iif(lines == 1, "", "s"))
    gUses = gUses + 1
end

// Count the words of one line: a word is a run of characters that are not blanks.
integer proc CountWordsInLine(string line)
    integer i = 1, words = 0, inside = FALSE

    repeat
        if i <= length(line) and not (line[i] in " ", Chr(9), ",", ".", ";")
            if not inside
                words = words + 1
                inside = TRUE
            endif
        else
            inside = FALSE
        endif
        i = i + 1
    until i > length(line)
    return (words)
end

// Remove the blanks at the end of every line, from the bottom up.
proc TrimTrailing()
    integer n, changed = 0
    string line[255] = ""

    PushPosition()
    for n = NumLines() downto 1
        GotoLine(n)
        line = GetText(1, CurrLineLen())
        if length(line) > 0 and line[length(line)] == " "
            line = RTrim(line)
            BegLine()
            KillToEol()
            InsertText(line, _INSERT_)
            changed = changed + 1
        endif
    endfor
    PopPosition()
    Message(changed, " line(s) trimmed")
end

// A line of n copies of the character c, at most MAX_WIDTH long.
string proc Ruler(integer n, string c)
    string s[MAX_WIDTH] = ""

    do min(n, MAX_WIDTH) times
        s = s + c
    enddo
    return (s)
end

// Draw a line of dashes above and below the marked lines.
proc BoxBlock()
    integer first, last, widest = 0, n

    if isBlockInCurrFile() == 0
        Warn("Mark some lines first")
        return ()
    endif
    first = Query(BlockBegLine)
    last = Query(BlockEndLine)
    PushPosition()
    for n = first to last by 1
        GotoLine(n)
        widest = max(widest, CurrLineLen())
    endfor
    GotoLine(last)
    AddLine(Ruler(widest, Chr(BOX_CHAR)))
    GotoLine(first)
    InsertLine(Ruler(widest, Chr(BOX_CHAR)))
    PopPosition()
    UnMarkBlock()
end

// Put a line number in front of every line of the block, 10 by 10.
proc NumberLines()
    integer n, number = 10, step = 10
    string answer[10] = "10"

    if not isBlockInCurrFile()
        Warn("No block")
        return ()
    endif
    if Ask("Number step:", answer) and Val(answer) > 0
        step = Val(answer)
        number = step
    endif
    PushPosition()
    n = Query(BlockBegLine)
    loop
        GotoLine(n)
        BegLine()
        InsertText(Format(number:5, " "), _INSERT_)
        number = number + step
        n = n + 1
        if n > Query(BlockEndLine)
            break
        endif
    endloop
    PopPosition()
end

// Look the word at the cursor up in the other files of the ring.
proc FindWordElsewhere()
    integer tries = 0
    string word[40] = GetWord()

    if word == ""
        Alarm()
        return ()
    endif
    gLastWord = word
    while tries < NumFiles()
        NextFile(_DONT_LOAD_)
        tries = tries + 1
        PushPosition()
        BegFile()
        if lFind(word, "w")
            KillPosition()
            Message("Found '", word, "' in ", SplitPath(CurrFilename(), _NAME_ | _EXT_))
            return ()
        endif
        PopPosition()
    endwhile
    Message("'", gLastWord, "' not found in other files")
end

// Show the difference of the cursor from the left margin, as a number and a bar.
proc ShowColumn()
    integer col = CurrCol()
    integer diff = abs(col - MAX_WIDTH)

    Message("Column ", col, iif(col > MAX_WIDTH, " is past the margin by ", " is left of the margin by "),
            diff, " ", Ruler(diff / 4, "|"))
end

// Change the case of the first letter of every word of the line.
proc TitleCaseLine()
    integer i
    string line[255] = GetText(1, CurrLineLen()), c[1] = ""

    for i = length(line) downto 1 by 1
        c = line[i]
        if i == 1 or line[i - 1] == " "
            if asc(c) >= asc("a") and asc(c) <= asc("z")
                line[i] = chr(asc(c) - 32)
            endif
        endif
    endfor
    BegLine()
    KillToEol()
    InsertText(line, _INSERT_)
end

// Shown in the list of loaded macros: how often the tools were used.
public proc ShowUsage()
    Message("Text tools used ", str(gUses), " time", iif(gUses == 1, "", "s"))
end

public proc Commenter()
    ToggleComment()
end

proc WhenLoaded()
    PickStyle()
end

proc Main()
    ShowUsage()
end

// Keys
<Ctrl F5>       ToggleComment()
<Ctrl F6>       CountWords()
<Ctrl F7>       BoxBlock()
<Ctrl F8>       NumberLines()
<Ctrl F9>       TrimTrailing()
<Alt F5>        FindWordElsewhere()
<Alt F6>        ShowColumn()
<Alt F7>        TitleCaseLine()
<Ctrl K> <C>    ToggleComment() Down()
