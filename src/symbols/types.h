// Kinds, types and flags of symbols: what a name is, the bits of its type, how an argument of it is passed,
// what has been done with it.
#pragma once

// Symbol kinds.
enum SymbolKind {
    SYM_NONE = 0,
    SYM_LABEL = 1,
    SYM_PROC = 2,
    SYM_KEYDEF = 5,
    SYM_CMDMAP = 6,
    SYM_MENU = 7,
    SYM_HELPDEF = 8,
    SYM_DATADEF = 9,
    SYM_DATA = 10,
};

// The bits a type code is made of: the value, its class, and what a variable's slot holds.
constexpr int TYPE_BOOLEAN_VALUE = 0x01;
constexpr int TYPE_INTEGER_VALUE = 0x02;
constexpr int TYPE_CHARACTER_VALUE = 0x04;
constexpr int TYPE_STRING_VALUE = 0x08;
constexpr int TYPE_NUMERIC = 0x10;  // the integer family: booleans and integers
constexpr int TYPE_STRING_CLASS = 0x20;  // the string family: characters and strings
constexpr int TYPE_CLASS = TYPE_NUMERIC | TYPE_STRING_CLASS;
// The bits that say what value a type holds (the value and its class), without what its slot holds.
constexpr int TYPE_VALUE_BITS = TYPE_CLASS | TYPE_BOOLEAN_VALUE | TYPE_INTEGER_VALUE | TYPE_CHARACTER_VALUE | TYPE_STRING_VALUE;
static_assert(TYPE_VALUE_BITS == 0x3F);
constexpr int TYPE_PROCREF = 0x40;  // a procedure reference (argument types only)
constexpr int TYPE_ARRAY = 0x200;
constexpr int TYPE_ADDRESS = 0x400;  // the slot holds the address of the value
constexpr int TYPE_REFERENCE = 0x800;  // a reference to a caller's variable

// Type codes: the value types and the declared types composed of them.
enum TypeCode {
    T_NONE = 0,
    T_BOOL = TYPE_NUMERIC | TYPE_BOOLEAN_VALUE,
    T_INT = TYPE_NUMERIC | TYPE_INTEGER_VALUE,
    T_CHAR = TYPE_STRING_CLASS | TYPE_CHARACTER_VALUE,
    T_STRING = TYPE_STRING_CLASS | TYPE_STRING_VALUE,
    T_REGISTER = 0x100,
    T_STRPARAM = T_STRING | TYPE_ADDRESS,
    T_VARINT = T_INT | TYPE_ADDRESS | TYPE_REFERENCE,
    T_VARSTR = T_STRING | TYPE_ADDRESS | TYPE_REFERENCE,
    T_INTARRAY = T_INT | TYPE_ARRAY | TYPE_ADDRESS | TYPE_REFERENCE,
};
static_assert(T_BOOL == 17 && T_INT == 18 && T_CHAR == 36 && T_STRING == 40 && T_STRPARAM == 1064 &&
              T_VARINT == 3090 && T_VARSTR == 3112 && T_INTARRAY == 3602);

// The class bits of a type.
constexpr int type_class(int type) { return type & TYPE_CLASS; }
// Whether a type is of the numeric class.
constexpr bool is_numeric(int type) { return type_class(type) == TYPE_NUMERIC; }
// Whether a type is of the string class (characters included).
constexpr bool is_stringish(int type) { return type_class(type) == TYPE_STRING_CLASS; }

// Argument type codes that only parameter descriptors use (built on the value types above).
enum ArgumentType {
    T_PROCREF = TYPE_PROCREF | TYPE_INTEGER_VALUE,
    T_VARIABLE = TYPE_REFERENCE,
    T_KEYDEF_PTR = 0x3000,
    T_CMDMAP_PTR = 0x4000,
    T_MENU_PTR = 0x5000,
    T_MENU_INT_PTR = T_MENU_PTR | T_VARINT,
    T_DATADEF_PTR = 0x6000,
    T_HELPDEF_PTR = 0x7000,
};
// The bit that definition parameters of system-mode procedures add to the four definition codes.
constexpr int T_DEFINITION_PARAM = TYPE_ADDRESS;
static_assert(T_PROCREF == 66 && T_VARIABLE == 2048 && T_MENU_INT_PTR == 0x5C12);

// How an argument is pushed once its value is in the accumulator; the two PM_ flags can be added.
enum PassingKind {
    PK_VALUE = 1,
    PK_BYTE = 2,
    PK_WORD = 3,
    PK_LONG = 4,
    PK_STRVAL = 5,
    PK_CSTRVAL = 6,
    PK_INT = 7,
    PK_PUSH = 8,
    PK_STRPTR = 11,
    PK_STRREF = 12,
    PK_STRPTRREF = 13,
    PK_VAR_INT = 14,
    PK_STRING = 15,
    PK_VAR_STRING = 16,
    PM_TEMP = 0x4000,
    PM_EMPTY = 0x8000,
};

// Symbol flags.
enum SymbolFlag {
    SF_CONST = 0x01,
    SF_USED = 0x02,
    SF_INIT = 0x04,
    SF_DEFINED = 0x08,
    SF_ASSIGNED = 0x10,
    SF_PROTECTED = 0x20,
    SF_PUBLIC = 0x40,
    SF_EXTERNAL = 0x80,
    SF_CFORM = 0x100,
};
// The flags of a predefined symbol: a constant, used, set, defined and assigned, so it is never reported.
constexpr int SF_PREDEFINED = SF_CONST | SF_USED | SF_INIT | SF_DEFINED | SF_ASSIGNED;
static_assert(SF_PREDEFINED == 31);
