/*
 * Tracks the temporary space the current block keeps in its frame below its locals. alloc_temp
 * takes space, emits its address and returns a mark that undo_temp restores exactly; tempHigh
 * keeps the peak size. release_statement_temps drops back to tempBase, so raise_temp_base and
 * restore_temp_base bracket a region whose temporaries must outlive those releases.
 */
#include <algorithm>

#include "base/diagnostics.h"
#include "codegen/codegen.h"
#include "compiler.h"
#include "parser/expressions.h"

namespace {

// The largest local frame a 16-bit signed offset reaches.
constexpr std::int32_t FRAME_LIMIT = 32767;

// Grows the temporary space in use by a byte count; returns the frame offset of the new lowest byte.
std::int32_t grow_temps(Compiler& c, std::int32_t bytes) {
    BlockState& block = c.parse.block;
    // Too large a frame is reported, but the space is still taken.
    if (block.localSize + block.tempSize + bytes > FRAME_LIMIT) report_here(c.session, Msg::LOCAL_DATA_TOO_LARGE);
    block.tempSize += bytes;
    block.tempHigh = std::max(block.tempHigh, block.tempSize);
    return -(block.localSize + block.tempSize);
}

}  // namespace

TempMark alloc_temp(Compiler& c, std::int32_t length) {
    BlockState& block = c.parse.block;
    TempMark mark{block.tempSize, block.tempHigh, block.tempLast, c.parse.inTemp};
    // Takes two bytes beyond the length: with localSize 8 and no temporaries, length 255 gives
    // offset -(8 + 257) = -265.
    block.tempLast = grow_temps(c, length + 2);
    emit_address_of(c.code, false, block.tempLast);
    c.parse.inTemp = length;
    return mark;
}

void undo_temp(Compiler& c, const TempMark& mark) {
    BlockState& block = c.parse.block;
    block.tempSize = mark.size;
    block.tempHigh = mark.high;
    block.tempLast = mark.last;
    c.parse.inTemp = mark.inTemp;
}

void release_statement_temps(Compiler& c) { c.parse.block.tempSize = c.parse.block.tempBase; }

void reset_block_temps(Compiler& c) {
    BlockState& block = c.parse.block;
    block.tempBase = block.tempSize = block.tempHigh = block.tempLast = 0;
    c.parse.inTemp = 0;
}

std::int32_t raise_temp_base(Compiler& c) {
    std::int32_t saved = c.parse.block.tempBase;
    c.parse.block.tempBase = c.parse.block.tempSize;
    return saved;
}

std::int32_t reserve_temp_slot(Compiler& c, std::int32_t& saved) {
    std::int32_t offset = grow_temps(c, 4);
    // The 4-byte slot lies below the raised base, so statement releases keep it.
    saved = raise_temp_base(c);
    return offset;
}

void restore_temp_base(Compiler& c, std::int32_t saved) { c.parse.block.tempBase = saved; }
