// The one reader of the cell block, as its three users meet it: the project
// file's check (the values fill the block exactly), the grid's load (the
// values lie within the block) and the decoding into texts. Blocks are built
// byte by byte here, so that a fault in the writer cannot hide one in the
// reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/CellBlock.h"
#include "base/VMathStream.h"
#include "components/MathSG.h"
#include "project/ProjectFile.h"

namespace kalmeto {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void Put64(Bytes& b, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A block of the given counts and body; its length field is the real length
// plus lengthDelta.
Bytes Block(std::int32_t cols, std::int32_t rows, const Bytes& body, std::int32_t lengthDelta = 0) {
    Bytes b;
    Put32(b, static_cast<std::uint32_t>(12 + static_cast<std::int32_t>(body.size()) + lengthDelta));
    Put32(b, static_cast<std::uint32_t>(cols));
    Put32(b, static_cast<std::uint32_t>(rows));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes Money(std::int64_t units) {
    Bytes b;
    Put64(b, static_cast<std::uint64_t>(units));
    return b;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

bool GridLoads(const Bytes& block, int cols) {
    TMathSG grid("t");
    grid.SetColCount(cols);
    grid.SetRowCount(2);
    TMathStream stream;
    stream.Write(block.data(), block.size());
    stream.SetPosition(0);
    return grid.LoadFromStream(stream, true);
}

TEST(CellBlockReader, TheCheckTheGridAndTheDecodingAgree) {
    const std::string separator = DecimalSeparator();
    SetDecimalSeparator(",");
    // Two columns (money, text), three rows.
    const Bytes sound = Block(2, 3,
                              Concat({{ckMoney, 0b101}, Money(12500), Money(-10000),  // rows 0 and 2
                                      {ckText, 0b010, 2, 0xC0, 0xE1}}));              // row 1: "Аб"
    struct Case {
        const char* name;
        Bytes block;
        bool checked;  // the file's check takes it
        bool loaded;   // the grid takes it
    };
    const std::vector<Case> cases = {
        {"sound", sound, true, true},
        // Mask bits past the last row count for nothing and take no value.
        {"mask bits past the last row", Block(1, 3, Concat({{ckMoney, 0b11111001}, Money(1)})), true, true},
        // Bytes after the last value: inside the length the grid reads on,
        // the file's check wants the values to fill the block.
        {"bytes after the values", Block(1, 1, Concat({{ckMoney, 1}, Money(5), {0, 0}})), false, true},
        {"a text running past the length", Block(1, 1, {ckText, 1, 5, 'a', 'b'}), false, false},
        {"a value running past the length", Block(1, 1, Concat({{ckMoney, 1}, {1, 2, 3}})), false, false},
        {"a real value is ten bytes", Block(1, 1, Concat({{ckReal, 1}, Money(0)})), false, false},
        {"a length beyond the bytes", Block(1, 1, Concat({{ckMoney, 1}, Money(5)}), 1), false, false},
        {"a length shorter than the head", Block(0, 0, {}, -1), false, false},
        {"more rows than mask bytes", Block(1, 9, {ckMoney, 0}), false, false},
        {"a negative row count", Block(1, -1, {ckMoney}), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::int32_t rows = -7;
        EXPECT_EQ(CheckCellBlock(c.block.data(), c.block.size(), -1, rows) != 0, c.checked);
        EXPECT_EQ(GridLoads(c.block, 3), c.loaded);
        CellBlock decoded;
        EXPECT_EQ(DecodeCellBlock(c.block.data(), c.block.size(), decoded), c.checked);
    }

    CellBlock decoded;
    ASSERT_TRUE(DecodeCellBlock(sound.data(), sound.size(), decoded));
    EXPECT_EQ(decoded.Kinds, (std::vector<std::uint8_t>{ckMoney, ckText}));
    EXPECT_EQ(decoded.Rows, (std::vector<std::vector<std::string>>{{"1,25", ""}, {"", "Аб"}, {"-1", ""}}));
    std::int32_t rows = 0;
    EXPECT_EQ(CheckCellBlock(sound.data(), sound.size(), 2, rows), sound.size());
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(CheckCellBlock(sound.data(), sound.size(), 3, rows), 0u) << "another column count";
    SetDecimalSeparator(separator);
}

TEST(CellBlockReader, TheCursorGivesEachRowsValueInTurn) {
    const Bytes block = Block(1, 10, Concat({{ckText, 0b10000001, 1, 'x', 1, 'y', 0b10, 0}}));
    CellBlockHead head;
    ASSERT_TRUE(ReadCellBlockHead(block.data(), block.size(), head));
    std::vector<CellColumn> columns;
    ASSERT_EQ(WalkCellBlock(block.data(), head, columns, [](std::int32_t, std::uint8_t k) { return k; }), block.size());
    CellColumnCursor cursor(block.data(), columns[0]);
    std::string seen;
    for (int r = 0; r < head.rows; ++r) {
        const std::uint8_t* value = cursor.Next();
        seen += value ? std::string(reinterpret_cast<const char*>(value + 1), value[0]) + "|" : std::string("-|");
    }
    EXPECT_EQ(seen, "x|-|-|-|-|-|-|y|-||");
}

}  // namespace
}  // namespace kalmeto
