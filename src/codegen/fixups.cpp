#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "codegen/debug_records.h"

namespace {

// The largest distance a 16-bit displacement may span.
constexpr std::int64_t JUMP_LIMIT = 32767;

// Whether a kind is one of the six jump opcodes.
bool is_jump(int kind) { return kind >= OP_JMP && kind <= OP_JFS; }

// Whether a kind is one of the three short jump opcodes.
bool is_short_jump(int kind) { return kind >= OP_JMPS && kind <= OP_JFS; }

// The short opcode of a long or short jump, or -1 for any other kind.
int short_form(int kind) {
    if (kind >= OP_JMP && kind <= OP_JF) return kind + (OP_JMPS - OP_JMP);
    return is_short_jump(kind) ? kind : -1;
}

// The conditional jump that tests the opposite truth value, or -1.
int opposite_jump(int kind) {
    if (kind == OP_JT) return OP_JF;
    if (kind == OP_JF) return OP_JT;
    return -1;
}

// The distance between two offsets, without overflow for any label id.
std::int64_t distance(std::int32_t from, std::int32_t to) {
    return static_cast<std::int64_t>(to) - static_cast<std::int64_t>(from);
}

// Whether two offsets lie further apart than a 16-bit displacement reaches.
bool too_far(std::int32_t from, std::int32_t to) {
    return distance(from, to) > JUMP_LIMIT || distance(from, to) < -JUMP_LIMIT;
}

// Moves every record that points past a point of the code: both tables and the debugger's line records.
void shift_records(CodeBuffer& code, std::int32_t point, std::int32_t delta) {
    fixup_shift(code.block, point, delta);
    fixup_shift(code.program, point, delta);
    debug_code_moved(code.debug, point, delta);
}

// Emits a jump opcode with the placeholder operand and records it in a table; returns the recorded destination.
std::int32_t emit_jump_operand(CodeBuffer& code, FixupTable& table, int emitted, int kind, std::int32_t destination) {
    if (!code_room(code, 3)) return destination;
    emit_opcode(code, emitted);
    destination = fixup_add(code, table, kind, code.size, destination);
    emit_word(code, 2);
    return destination;
}

// The first label id; label ids count down from it.
constexpr std::int32_t FIRST_LABEL = -4;

// The head of the chain of entries given a label id, or null for any other destination and a label never listed.
std::int32_t* label_chain(FixupTable& table, std::int32_t label) {
    const auto slot = static_cast<std::uint64_t>(static_cast<std::int64_t>(FIRST_LABEL) - label);
    return slot < table.labelsUsed ? &table.labelHead[slot] : nullptr;
}

// The head of a label's chain, made empty for a label never listed before.
std::int32_t& made_label_chain(FixupTable& table, std::int32_t label) {
    const auto slot = static_cast<std::size_t>(static_cast<std::int64_t>(FIRST_LABEL) - label);
    if (slot < table.labelsUsed) return table.labelHead[slot];
    if (slot >= table.labelHead.size()) table.labelHead.resize(std::max(slot + 1, 2 * table.labelHead.size()));
    if (slot == table.labelsUsed) table.labelHead[slot] = -1;  // labels are mostly listed in the order they were made
    else std::fill(table.labelHead.begin() + static_cast<std::ptrdiff_t>(table.labelsUsed),
                   table.labelHead.begin() + static_cast<std::ptrdiff_t>(slot + 1), -1);
    table.labelsUsed = slot + 1;
    return table.labelHead[slot];
}

// Lists an entry under its present destination: a label, or the highest offset given so far.
void note_destination(FixupTable& table, std::uint32_t index) {
    std::int32_t destination = table.entries[index].destination;
    if (destination <= FIRST_LABEL) {
        std::int32_t& head = made_label_chain(table, destination);
        table.listed.push_back({index, head});
        head = static_cast<std::int32_t>(table.listed.size() - 1);
    } else if (destination >= 0 && destination >= table.highestOffset) {
        if (destination > table.highestOffset) table.atHighestOffset.clear();
        table.highestOffset = destination;
        table.atHighestOffset.push_back(index);
    }
}

// Keeps the listed entries that are active and still have the destination, in the order they were added.
void keep_current(const FixupTable& table, std::vector<std::uint32_t>& list, std::int32_t destination) {
    std::erase_if(list, [&](std::uint32_t index) {
        return index >= table.entries.size() || !table.entries[index].active || table.entries[index].destination != destination;
    });
    if (list.size() < 2) return;
    if (!std::is_sorted(list.begin(), list.end())) std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// The indices of the active entries whose destination is the given one, in the order they were added: from the
// lists for a label or the highest offset (a label never listed and an offset above the highest have none), by a
// search for anything else.
// They are copied to the table's `found` list, which stays as it is while the entries are retargeted.
const std::vector<std::uint32_t>& entries_to(FixupTable& table, std::int32_t destination) {
    std::vector<std::uint32_t>& found = table.found;
    found.clear();
    if (const std::int32_t* head = label_chain(table, destination)) {
        for (std::int32_t node = *head; node >= 0; node = table.listed[static_cast<std::size_t>(node)].before)
            found.push_back(table.listed[static_cast<std::size_t>(node)].entry);
        keep_current(table, found, destination);
    } else if (destination >= 0 && destination == table.highestOffset) {
        keep_current(table, table.atHighestOffset, destination);
        found.assign(table.atHighestOffset.begin(), table.atHighestOffset.end());
    } else if (destination > FIRST_LABEL && (destination < 0 || destination < table.highestOffset)) {
        for (std::uint32_t index = 0; index < table.entries.size(); ++index)
            if (table.entries[index].active && table.entries[index].destination == destination) found.push_back(index);
    }
    return found;
}

// Gives an entry a new destination and lists it there.
void retarget(FixupTable& table, std::uint32_t index, std::int32_t destination) {
    table.entries[index].destination = destination;
    note_destination(table, index);
}

// Sends the block's jumps that land on a new jump at start straight on to where that jump leads.
void redirect_jumps(CodeBuffer& code, std::int32_t start, int kind, std::int32_t destination) {
    FixupTable& table = code.block;
    for (std::uint32_t index : entries_to(table, start)) {
        int entryKind = table.entries[index].kind;
        if (entryKind == kind || kind == OP_JMP) retarget(table, index, destination);
        else if (entryKind == opposite_jump(kind)) retarget(table, index, code.size);
    }
}

// Reports jumps out of range (fatal), then operands out of order or waiting for a label never placed.
void check_entries(CodeBuffer& code, const FixupTable& table) {
    for (const FixupEntry& entry : table.entries) {
        if (entry.active && entry.origin != -1 && is_jump(entry.kind) && too_far(entry.origin, entry.destination))
            report_at(code.session, Msg::JUMP_RANGE, entry.file, entry.line, entry.column);
    }
    std::int32_t previous = 0;
    for (const FixupEntry& entry : table.entries) {
        if (entry.active && entry.origin != -1 && (entry.origin < previous || entry.destination < 0))
            report_nowhere(code.session, Msg::UNDEFINED_FIXUP, {entry.origin, entry.destination});
        previous = entry.origin;
    }
}

// How many of the ascending points lie below an offset, searched outward from `near` (a count found for a nearby
// offset) in steps that double, so that counts asked for offsets in order cost little more than a step each.
std::size_t count_below_from(const std::vector<std::int32_t>& points, std::int32_t offset, std::size_t near) {
    const std::size_t count = points.size();
    std::size_t low = 0, high = count, step = 1;
    if (near < count && points[near] < offset) {
        low = near + 1;
        while (low + step <= count && points[low + step - 1] < offset) low += step, step *= 2;
        high = std::min(count, low + step);
    } else {
        high = near;
        while (high >= step && points[high - step] >= offset) high -= step, step *= 2;
        low = high >= step ? high - step : 0;
    }
    return static_cast<std::size_t>(std::lower_bound(points.begin() + static_cast<std::ptrdiff_t>(low),
                                                     points.begin() + static_cast<std::ptrdiff_t>(high), offset) -
                                    points.begin());
}

// The same, at once when the count is `near` itself or one more.
std::size_t count_below(const std::vector<std::int32_t>& points, std::int32_t offset, std::size_t near) {
    const std::size_t count = points.size();
    near = std::min(near, count);
    if (near > 0 && points[near - 1] >= offset) return count_below_from(points, offset, near);
    if (near == count || points[near] >= offset) return near;
    if (near + 1 == count || points[near + 1] >= offset) return near + 1;
    return count_below_from(points, offset, near + 1);
}

// Moves every active record of a table back by one byte for each point below it; `relist` lists the moved
// destinations again, for a table that is searched later.
void shift_past_points(FixupTable& table, const std::vector<std::int32_t>& points, bool relist) {
    std::size_t originBelow = 0;
    for (std::uint32_t index = 0; index < table.entries.size(); ++index) {
        FixupEntry& entry = table.entries[index];
        if (!entry.active) continue;
        originBelow = count_below(points, entry.origin, originBelow);
        entry.origin -= static_cast<std::int32_t>(originBelow);
        auto moved = static_cast<std::int32_t>(count_below(points, entry.destination, originBelow));
        if (moved == 0) continue;
        if (relist) retarget(table, index, entry.destination - moved);
        else entry.destination -= moved;
    }
}

// Marks every block jump whose displacement fits in a byte as short, in the order of the jumps, each seeing the
// bytes the jumps before it gave up; then every record leaves those bytes in one pass.
void shorten_jumps(CodeBuffer& code) {
    std::vector<std::int32_t>& points = code.shortened;  // origins of the jumps made short, ascending
    points.clear();
    std::size_t originBelow = 0;
    for (FixupEntry& entry : code.block.entries) {
        if (!entry.active || entry.origin == -1) continue;
        originBelow = count_below(points, entry.origin, originBelow);
        std::size_t destinationBelow = count_below(points, entry.destination, originBelow);
        std::int64_t displacement = distance(entry.origin - static_cast<std::int32_t>(originBelow),
                                             entry.destination - static_cast<std::int32_t>(destinationBelow));
        if (displacement < -128 || displacement > 127) continue;
        if (short_form(entry.kind) < 0) {
            report_at(code.session, Msg::INVALID_JUMP, entry.file, entry.line, entry.column);
            continue;
        }
        entry.kind = short_form(entry.kind);
        if (points.empty() || points.back() <= entry.origin) points.push_back(entry.origin);
        else points.insert(std::upper_bound(points.begin(), points.end(), entry.origin), entry.origin);
    }
    if (points.empty()) return;
    shift_past_points(code.block, points, false);
    shift_past_points(code.program, points, true);
    debug_code_squeezed(code.debug, points);
}

// Writes every block displacement and moves the code down over the bytes the short jumps gave up.
void patch_block_jumps(CodeBuffer& code) {
    std::uint8_t* bytes = code.bytes.get();
    std::int32_t end = code.size, from = 0, to = 0, removed = 0;
    for (const FixupEntry& entry : code.block.entries) {
        if (!entry.active || entry.origin == -1) continue;
        bool isShort = is_short_jump(entry.kind);
        std::int32_t operand = entry.origin + removed;
        removed += isShort ? 1 : 0;
        if (operand < from || operand < 1 || operand + 2 > end) continue;
        if (to != from) std::memmove(bytes + to, bytes + from, static_cast<std::size_t>(operand - from));
        to += operand - from;
        from = operand + 2;
        std::int64_t displacement = distance(entry.origin, entry.destination);
        if (isShort) {
            if (short_form(bytes[to - 1]) < 0) report_at(code.session, Msg::INVALID_JUMP, entry.file, entry.line, entry.column);
            else bytes[to - 1] = static_cast<std::uint8_t>(short_form(bytes[to - 1]));
            bytes[to++] = static_cast<std::uint8_t>(displacement & 0xFF);
            continue;
        }
        if (displacement > JUMP_LIMIT) report_at(code.session, Msg::JUMP_TOO_FAR, entry.file, entry.line, entry.column);
        patch_word(code, to, static_cast<std::int32_t>(displacement & 0xFFFF));
        to += 2;
    }
    if (to != from) std::memmove(bytes + to, bytes + from, static_cast<std::size_t>(end - from));
    code.size = to + (end - from);
}

}  // namespace

void fixup_reset(FixupTable& table) {
    table.entries.clear();
    table.labelsUsed = 0;
    table.listed.clear();
    table.highestOffset = -1;
    table.atHighestOffset.clear();
    table.labelCounter = -3;
}

std::int32_t fixup_new_label(CodeBuffer& code, FixupTable& table) {
    table.labelCounter = static_cast<std::int32_t>(static_cast<std::uint32_t>(table.labelCounter) - 1u);
    if (table.labelCounter >= 0) report_here(code.session, Msg::FIXUP_OVERFLOW);
    return table.labelCounter;
}

std::int32_t fixup_add(CodeBuffer& code, FixupTable& table, int kind, std::int32_t origin, std::int32_t destination) {
    if (destination == NEW_LABEL) destination = fixup_new_label(code, table);
    const SourcePlace& at = code.session.here;
    table.entries.push_back({true, kind, origin, destination, at.file, at.line, at.column});
    note_destination(table, static_cast<std::uint32_t>(table.entries.size() - 1));
    return destination;
}

std::int32_t fixup_place(FixupTable& table, std::int32_t label, std::int32_t offset) {
    if (const std::int32_t* head = offset >= 0 ? label_chain(table, label) : nullptr) {
        // A label's chain is walked as it stands: an entry (still in the table) moves to the offset once, however
        // often it was listed under the label, and listing it at an offset leaves the chains alone.
        for (std::int32_t node = *head; node >= 0;) {
            const ListedEntry listed = table.listed[static_cast<std::size_t>(node)];
            if (listed.entry < table.entries.size() && table.entries[listed.entry].active &&
                table.entries[listed.entry].destination == label)
                retarget(table, listed.entry, offset);
            node = listed.before;
        }
        return offset;
    }
    for (std::uint32_t index : entries_to(table, label)) retarget(table, index, offset);
    return offset;
}

void fixup_shift(FixupTable& table, std::int32_t point, std::int32_t delta) {
    for (std::uint32_t index = 0; index < table.entries.size(); ++index) {
        FixupEntry& entry = table.entries[index];
        if (!entry.active) continue;
        if (entry.origin > point) entry.origin += delta;
        if (entry.destination > point) retarget(table, index, entry.destination + delta);
    }
}

void fixup_disable(FixupTable& table, std::int32_t from, std::int32_t to) {
    for (FixupEntry& entry : table.entries)
        if (entry.origin > from && entry.origin < to) entry.active = false;
}

void fixup_pop(CodeBuffer& code, FixupTable& table) {
    if (table.entries.empty()) report_here(code.session, Msg::FIXUP_ERROR);
    else table.entries.pop_back();
}

bool fixup_targets(FixupTable& table, std::int32_t destination) { return !entries_to(table, destination).empty(); }

void code_remove(CodeBuffer& code, std::int32_t at, std::int32_t count) {
    std::uint8_t* bytes = code.bytes.get();
    std::memmove(bytes + at, bytes + at + count, static_cast<std::size_t>(code.size - at - count));
    code.size -= count;
    code.lastOpcode = -1;
    shift_records(code, at, -count);
}

std::int32_t emit_jump(CodeBuffer& code, FixupTable& table, Opcode op, std::int32_t destination, bool allowInversion,
                       bool plain) {
    if (destination > 0 && too_far(code.size, destination)) report_here(code.session, Msg::JUMP_RANGE);
    if (plain) return emit_jump_operand(code, table, op, op, destination);
    std::int32_t start = code.size;
    int emitted = op;
    if (allowInversion && opposite_jump(op) >= 0 && last_opcode(code) == OP_NOT) {
        drop_last_opcode(code);
        emitted = opposite_jump(op);
        if (destination != NEW_LABEL && destination >= code.size) --destination;
    }
    destination = emit_jump_operand(code, table, emitted, op, destination);
    redirect_jumps(code, start, op, destination);
    return destination;
}

void emit_final_return(CodeBuffer& code) {
    if (last_opcode(code) == OP_RET) fixup_place(code.block, code.size, code.size - 1);
    else emit_opcode(code, OP_RET);
}

void fixup_resolve_block(CodeBuffer& code) {
    if (code.session.diag.errorCount != 0) return;
    check_entries(code, code.block);
    shorten_jumps(code);
    patch_block_jumps(code);
    fixup_reset(code.block);  // written: nothing later moves or searches the block's jumps
}

void fixup_resolve_program(CodeBuffer& code) {
    check_entries(code, code.program);
    for (const FixupEntry& entry : code.program.entries) {
        if (!entry.active || entry.origin < 0) continue;
        if (entry.origin + 2 > code.size) report_nowhere(code.session, Msg::UNDEFINED_FIXUP, {entry.origin, entry.destination});
        else patch_word(code, entry.origin, entry.destination);
    }
}
