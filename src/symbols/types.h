// Kinds, types and flags of symbols: what a name is, the bits of its type, what has been done with it.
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

// Type codes (bit sets: 0x10 integer family, 0x20 string family, 0x200 array, 0x400 address, 0x800 reference).
enum TypeCode {
    T_NONE = 0,
    T_BOOL = 17,
    T_INT = 18,
    T_CHAR = 36,
    T_STRING = 40,
    T_REGISTER = 256,
    T_STRPARAM = 1064,
    T_VARINT = 3090,
    T_VARSTR = 3112,
    T_INTARRAY = 3602,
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
