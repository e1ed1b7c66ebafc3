// The C binding's members: where they are cut, what C takes as their names, and members that hold no bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "output/c_binding.h"
#include "support.h"

namespace {

// A code buffer of three RETs and the smallest key-table area, with routines marked for the binding.
struct Binding : QuietCompiler {
    // The three code bytes are all 0x97, so members can only start at offsets 0 to 3, and the ten
    // key-area bytes come out whole as the closing KeyDefBase member in both header and source.
    Binding() : QuietCompiler(true) {
        code_init(c.code);
        emit_bytes(c.code, "\x97\x97\x97");
        c.keys.area = {0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    }
    // Declares a routine placed at an offset and marked as a member of the binding.
    void mark(const char* name, int kind, std::int32_t offset) {
        Symbol* s = sym_declare(c.syms, name, c.syms.global, DECLARE_GLOBAL, {0, 1, 1}, false);
        s->kind = kind;
        s->offset = offset;
        s->flags = SF_DEFINED;
        // Only symbols with this flag become members; kind and offset then decide where the member
        // starts, and each call declares a fresh global.
        s->bindingMember = true;
    }
};

// Byte 0 comes before every marked offset and becomes BuiltInMacroBase[1]; Second and First share
// offset 1, so the first listed gets zero bytes and First runs to AtEnd's offset 3, giving 2;
// AtEnd sits at the code's end and gets 0; Unplaced at -5 yields no member.
TEST(CBinding, TwoSymbolsAtOneOffsetAndOneAtTheEndOfTheCodeGiveEmptyMembers) {
    Binding b;
    b.mark("Second", SYM_PROC, 1);
    b.mark("AtEnd", SYM_PROC, 3);
    b.mark("First", SYM_MENU, 1);
    b.mark("Unplaced", SYM_MENU, -5);
    const std::vector<BindingMember> members = binding_members(b.c.code, b.c.syms, b.c.keys);
    EXPECT_EQ(binding_header(members),
              "typedef struct {\r\n"
              "    unsigned char BuiltInMacroBase[1];\r\n"
              "    unsigned char Second[0];\r\n"
              "    unsigned char First[2];\r\n"
              "    unsigned char AtEnd[0];\r\n"
              "    unsigned char KeyDefBase[10];\r\n"
              "} BindStuff;\r\n"
              "\r\n"
              "extern BindStuff bind_stuff;\r\n");
    // An empty member is written as an empty brace pair, and each non-empty one lists its bytes in
    // hexadecimal; lines end in CR LF.
    EXPECT_EQ(binding_source(b.c.code, b.c.keys, members),
              "#include \"../local.h\"\r\n#include \"bind.h\"\r\n\r\nBindStuff bind_stuff = {\r\n"
              "{\r\n  0x97\r\n},\r\n"
              "{\r\n},\r\n"
              "{\r\n  0x97, 0x97\r\n},\r\n"
              "{\r\n},\r\n"
              "{\r\n  0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00\r\n},\r\n"
              "};\r\n");
}

// Compiled with gcc's default options, in which zero-length arrays and empty initializers are
// accepted.
TEST(CBinding, EmptyMembersCompileWithGccInItsDefaultMode) {
    Binding b;
    b.mark("Second", SYM_PROC, 1);
    b.mark("First", SYM_MENU, 1);
    b.mark("AtEnd", SYM_PROC, 3);
    const std::vector<BindingMember> members = binding_members(b.c.code, b.c.syms, b.c.keys);
    TempDir dir;
    // The source includes "../local.h" and "bind.h", so local.h sits one directory above x.c and
    // bind.h beside it.
    dir.write("local.h", "");
    dir.write("sub/bind.h", binding_header(members));
    dir.write("sub/x.c", binding_source(b.c.code, b.c.keys, members));
    const std::string command = "cd '" + dir.path.string() + "' && gcc -c sub/x.c -o x.o 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// C keywords, names starting with an underscore and a capital or a second underscore, and the
// binding's own two member names are refused; the check is case-sensitive, so _zap and keydefbase
// pass.
TEST(CBinding, MemberNamesThatCCannotTake) {
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {
        {"Main", true},        {"_lower", true},        {"x_1", true},         {"int", false},
        {"register", false},   {"typeof", false},       {"_Bool", false},      {"asm", false},
        {"__asm", false},      {"_Reserved", false},    {"_Apple", false},     {"_Zap", false},
        {"_zap", true},        {"_Q", false},           {"BuiltInMacroBase", false},
        {"KeyDefBase", false}, {"keydefbase", true},
    };
    for (const Case& k : cases) EXPECT_EQ(valid_member_name(k.name), k.valid) << k.name;
}

}  // namespace
