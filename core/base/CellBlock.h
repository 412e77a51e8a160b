#pragma once
// The cell block: how a grid's cells travel in a project file. The grid, the
// project file's checks and the open's figures of a page all read it here.
//
//   int32 length (of the whole block), int32 columns, int32 rows, then for
//   each column its kind byte and, for each group of eight rows, a mask byte
//   (bit i: row group+i has a value) followed by the values of those rows:
//   a text is a length byte and that many Windows-1251 bytes, a real number
//   10 bytes, anything else 8 bytes, little-endian.
//
// A page record is the unforeseen costs' percentage (money, 8 bytes) and
// switch (1 byte) followed by the page's cost table as a cell block.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kalmeto {

// Column kinds of the cell block.
constexpr std::uint8_t ckText = 0, ckReal = 6, ckMoney = 7, ckInteger = 5;

constexpr std::size_t kCellBlockHead = 12;   // length, columns, rows
constexpr std::size_t kPageRecordHead = 9;   // percentage and switch before the page's block

inline std::int32_t CellBlockInt32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return static_cast<std::int32_t>(v);
}

inline std::int64_t CellBlockInt64(const std::uint8_t* p) {
    std::uint64_t v;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&v, p, 8);
#else
    v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
#endif
    return static_cast<std::int64_t>(v);
}

inline std::size_t CellValueSize(std::uint8_t kind) { return kind == ckReal ? 10 : 8; }

struct CellBlockHead {
    std::int32_t length = 0;
    std::int32_t cols = 0;
    std::int32_t rows = 0;
};

// The head of the block at data[0..size). False when it is cut, its length is
// shorter than the head or reaches beyond size, a count is negative, or the
// counts cannot fit in the length (every column takes at least its kind byte
// and a mask byte per group of eight rows).
inline bool ReadCellBlockHead(const std::uint8_t* data, std::size_t size, CellBlockHead& head) {
    if (size < kCellBlockHead) return false;
    head.length = CellBlockInt32(data);
    head.cols = CellBlockInt32(data + 4);
    head.rows = CellBlockInt32(data + 8);
    if (head.length < static_cast<std::int32_t>(kCellBlockHead) || static_cast<std::size_t>(head.length) > size)
        return false;
    if (head.cols < 0 || head.rows < 0) return false;
    const std::int64_t groups = (static_cast<std::int64_t>(head.rows) + 7) / 8;
    return static_cast<std::int64_t>(head.cols) * (1 + groups) <=
           static_cast<std::int64_t>(head.length) - static_cast<std::int64_t>(kCellBlockHead);
}

// Where a column's values are in the block.
struct CellColumn {
    std::size_t at = 0;      // its first mask byte
    std::uint8_t stored = 0; // its kind as stored
    std::uint8_t kind = 0;   // the kind its values are read as
};

// Walks every column of a block whose head was read, without decoding: every
// value must lie within the block's length. kindOf(column, stored kind) gives
// the kind a column's values are read as. Returns the offset just past the
// last value, 0 when a value reaches beyond the length.
template <typename KindOf>
std::size_t WalkCellBlock(const std::uint8_t* block, const CellBlockHead& head, std::vector<CellColumn>& columns,
                          KindOf kindOf) {
    const std::size_t end = static_cast<std::size_t>(head.length);
    const std::int64_t rows = head.rows;
    columns.resize(static_cast<std::size_t>(head.cols));
    std::size_t at = kCellBlockHead;
    for (std::int32_t c = 0; c < head.cols; ++c) {
        if (at >= end) return 0;
        CellColumn& column = columns[static_cast<std::size_t>(c)];
        column.stored = block[at++];
        column.kind = kindOf(c, column.stored);
        column.at = at;
        const std::size_t size = CellValueSize(column.kind);
        for (std::int64_t group = 0; group < rows; group += 8) {
            if (at >= end) return 0;
            // Bits past the last row count for nothing.
            const unsigned inGroup = static_cast<unsigned>(std::min<std::int64_t>(8, rows - group));
            unsigned bits = block[at++] & ((1u << inGroup) - 1);
            if (column.kind != ckText) {
                const std::size_t n = size * static_cast<std::size_t>(__builtin_popcount(bits));
                if (n > end - at) return 0;
                at += n;
                continue;
            }
            for (; bits != 0; bits &= bits - 1) {
                if (at >= end) return 0;
                const std::size_t n = 1 + static_cast<std::size_t>(block[at]);
                if (n > end - at) return 0;
                at += n;
            }
        }
    }
    return at;
}

// The values of one walked column, row after row.
// Where a column's values go on after `groups` whole groups of eight rows
// from `at` (a mask byte): no checks, for a column WalkCellBlock has walked.
inline std::size_t SkipCellGroups(const std::uint8_t* block, std::size_t at, std::uint8_t kind, std::size_t groups) {
    const std::size_t size = CellValueSize(kind);
    for (std::size_t group = 0; group < groups; ++group) {
        unsigned bits = block[at++];
        if (kind != ckText) {
            at += size * static_cast<std::size_t>(__builtin_popcount(bits));
            continue;
        }
        for (; bits != 0; bits &= bits - 1) at += 1 + static_cast<std::size_t>(block[at]);
    }
    return at;
}

class CellColumnCursor {
public:
    CellColumnCursor(const std::uint8_t* block, const CellColumn& column)
        : block_(block), at_(column.at), kind_(column.kind) {}
    // The next row's value (a text from its length byte), or nullptr when the
    // row has none.
    const std::uint8_t* Next() {
        if (bit_ == 0) mask_ = block_[at_++];
        const bool has = (mask_ >> bit_) & 1;
        bit_ = (bit_ + 1) & 7;
        if (!has) return nullptr;
        const std::uint8_t* const value = block_ + at_;
        at_ += kind_ == ckText ? 1 + static_cast<std::size_t>(value[0]) : CellValueSize(kind_);
        return value;
    }

private:
    const std::uint8_t* block_;
    std::size_t at_;
    std::uint8_t kind_;
    std::uint8_t mask_ = 0;
    unsigned bit_ = 0;
};

}  // namespace kalmeto
