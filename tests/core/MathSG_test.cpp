/*
 * Checks a text grid: its editor, its typed cells, the binary block it is stored in, and its
 * layout. Edits are held back while the user types and reach the cell and the event when the
 * editor closes or the selection moves. For storage, Block builds the expected bytes by hand;
 * Written saves a grid for comparison with them, and StreamOf turns bytes into a rewound stream
 * for loading. A block holds its total length, the column and data row counts, then for each
 * column a kind byte and groups of eight rows, each group led by a mask of the filled cells. Fixed
 * rows and columns are left out of the block, so block row 0 lands in grid row 1 when one row is
 * fixed.
 */
#include "TempFolder.h"
#include "components/MathSG.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "base/IniFile.h"
#include "base/VMathStream.h"

namespace kalmeto {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Decimal comma for the tests, as under Russian settings.
class CommaSeparator {
public:
    CommaSeparator() : saved_(DecimalSeparator()) { SetDecimalSeparator(","); }
    // Runs on an early return from a failed ASSERT as well, so the comma does not leak into later
    // tests.
    ~CommaSeparator() { SetDecimalSeparator(saved_); }
private:
    std::string saved_;
};

// A little-endian byte builder for hand-made cell blocks.
struct Block {
    Bytes bytes;
    Block& I32(std::int32_t v) {
        // Lowest byte first. The cast to unsigned comes before the shift so that negative values
        // give their two's complement bytes: -1 becomes four bytes of FF.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Block& I64(std::int64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
        return *this;
    }
    Block& B(std::uint8_t v) { bytes.push_back(v); return *this; }
    // One length byte, then the raw bytes. The length must stay within 255, and the text must
    // already be in the stored encoding because nothing is converted here.
    Block& S(const std::string& s) {
        bytes.push_back(static_cast<std::uint8_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Writes the block length over the first four bytes.
    Block& Seal() {
        // The length counts its own four bytes. A block must therefore start with I32(0) as a
        // placeholder, and Seal has to come after the last byte added.
        const auto n = static_cast<std::uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(n >> (8 * i));
        return *this;
    }
};

TMathStream StreamOf(const Bytes& bytes) {
    TMathStream s;
    s.Write(bytes.data(), bytes.size());
    // Writing leaves the position at the end, so it is put back for the reader.
    s.SetPosition(0);
    return s;
}

Bytes Written(TMathSG& grid) {
    TMathStream s;
    EXPECT_TRUE(grid.SaveToStream(s));
    return s.Bytes();
}

// A grid shaped like a stored table: one fixed row and column unless told.
void Shape(TMathSG& g, int cols, int rows, int fixedCols = 1, int fixedRows = 1) {
    // The counts go in before the fixed counts, because a grid holds a fixed count below its
    // count: asking for 5 fixed columns out of 3 gives 2.
    g.SetColCount(cols);
    g.SetRowCount(rows);
    g.SetFixedCols(fixedCols);
    g.SetFixedRows(fixedRows);
}

std::vector<std::string> Column(const TMathSG& g, int col) {
    std::vector<std::string> out;
    // Fixed rows are included, so element 0 is the heading when a row is fixed.
    for (int r = 0; r < g.RowCount(); ++r) out.push_back(g.Cells(col, r));
    return out;
}

// --- the deferred commit ----------------------------------------------------

struct GridEdit : ::testing::Test {
    TMathSG grid{"SG"};
    std::vector<std::string> events;
    void SetUp() override {
        Shape(grid, 3, 4);
        // Without this option the editor does not open. The handler below is attached after the
        // first cell is written, so events starts empty.
        grid.SetOption(goEditing, true);
        grid.SetCells(1, 1, "12");
        grid.OnSetEditText = [this](int c, int r, const std::string& t) {
            events.push_back(std::to_string(c) + "," + std::to_string(r) + "=" + t);
        };
    }
    // The user opens the editor on the current cell and types, keystroke by keystroke.
    void Type(const std::vector<std::string>& texts) {
        grid.SetEditorMode(true);
        // Each call passes the whole text of the editor after a keystroke, not the single
        // character.
        for (const auto& t : texts) grid.EditorTextChanged(t);
    }
};

TEST_F(GridEdit, EditCommitsOncePerFinishedEditAndOnlyWhenChanged) {
    // Typing that ends with the old text raises nothing.
    Type({"1", "", "1", "12"});
    // Moving away ends the edit. The final text is compared with the cell, so passing through 1
    // and an empty text on the way back to 12 leaves no trace.
    EXPECT_TRUE(grid.UserSelectCell(2, 1));
    EXPECT_TRUE(events.empty());

    // Typing 13 over 12: the cell keeps 12 while typing, one event after the move.
    ASSERT_TRUE(grid.UserSelectCell(1, 1));
    Type({"1", "13"});
    EXPECT_EQ(grid.Cells(1, 1), "12");
    EXPECT_TRUE(grid.EditCell().Pending);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(grid.UserSelectCell(1, 2));
    EXPECT_EQ(events, std::vector<std::string>{"1,1=13"});
    EXPECT_EQ(grid.Cells(1, 1), "13");
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_FALSE(grid.EditCell().Pending);
}

TEST_F(GridEdit, EditorClosingCommits) {
    // Enter opens the editor; Enter again commits and goes down one row.
    grid.SetRowCount(3);
    // Three rows with one fixed make row 2 the last. KeyPress takes the key by reference and sets
    // it to 0 once handled, so the variable is loaded again before each press.
    char32_t enter = U'\r';
    grid.KeyPress(enter);
    EXPECT_TRUE(grid.EditorMode());
    EXPECT_EQ(enter, 0u);
    grid.EditorTextChanged("7");
    enter = U'\r';
    grid.KeyPress(enter);
    // The event names row 1, where the text was typed, although the current row has already moved
    // to 2.
    EXPECT_EQ(events, std::vector<std::string>{"1,1=7"});
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Row(), 2);
    // On the last row Enter commits and stays: no row is added.
    Type({"8"});
    enter = U'\r';
    grid.KeyPress(enter);
    EXPECT_EQ(events, (std::vector<std::string>{"1,1=7", "1,2=8"}));
    EXPECT_EQ(grid.Row(), 2);
    EXPECT_EQ(grid.RowCount(), 3);

    // Closed by the program: the same, without moving.
    Type({"6"});
    grid.SetEditorMode(false);
    EXPECT_EQ(events, (std::vector<std::string>{"1,1=7", "1,2=8", "1,2=6"}));

    // Escape puts the old text back: nothing is committed.
    Type({"9"});
    grid.CancelEditor();
    EXPECT_FALSE(grid.EditorMode());
    // The cell still holds the 6 committed before, and the count of events stays at 3.
    EXPECT_EQ(grid.Cells(1, 2), "6");
    EXPECT_EQ(events.size(), 3u);
}

TEST_F(GridEdit, RefusedSelectionStillCommitsTheEdit) {
    // Refuses column 2 and lets the others through.
    grid.OnSelectCell = [](int col, int, bool& can) { can = col != 2; };
    Type({"5"});
    // The edit is finished before the refusal takes effect: 5 is committed to its own cell while
    // the current column stays at 1.
    EXPECT_FALSE(grid.UserSelectCell(2, 1));
    EXPECT_EQ(events, std::vector<std::string>{"1,1=5"});
    EXPECT_EQ(grid.Col(), 1);
}

TEST_F(GridEdit, EditingFollowsTheOptionAndTheFixedArea) {
    grid.SetOption(goEditing, false);
    // With the option off, the request to open the editor is ignored without an error.
    grid.SetEditorMode(true);
    EXPECT_FALSE(grid.EditorMode());
    grid.SetOption(goEditing, true);
    // One fixed column and one fixed row: a cell in either is closed to editing even with the
    // option on. A disabled grid closes the data cells as well.
    EXPECT_FALSE(grid.CanEditCell(0, 1));
    EXPECT_FALSE(grid.CanEditCell(1, 0));
    EXPECT_TRUE(grid.CanEditCell(1, 1));
    grid.SetEnabled(false);
    EXPECT_FALSE(grid.CanEditCell(1, 1));
}

TEST_F(GridEdit, RowMoveCommitsTheOpenEditIntoItsOwnRow) {
    grid.SetCells(1, 2, "other");
    Type({"typed"});
    // The order matters: the open text goes into row 1 first, which the event shows, and then the
    // two rows trade contents. Swapping first would have written it over the other row. The
    // current row follows the moved text to 2.
    ASSERT_TRUE(grid.SwapRows(1, 2, false, false, true));
    EXPECT_EQ(events, std::vector<std::string>{"1,1=typed"});
    EXPECT_EQ(grid.Cells(1, 1), "other");
    EXPECT_EQ(grid.Cells(1, 2), "typed");
    EXPECT_EQ(grid.Row(), 2);
}

TEST_F(GridEdit, ClearAndLoadDropAnOpenEdit) {
    Type({"stale"});
    grid.Clear();
    EXPECT_FALSE(grid.EditorMode());
    // A selection move would normally commit the open edit. After Clear there is none left, so the
    // stale text neither raises an event nor returns to the emptied cell.
    grid.UserSelectCell(2, 1);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(grid.Cells(1, 1), "");
}

// --- typed cells and column kinds ----------------------------------------------

TEST(MathSG, TypedCellsUseTheNumberReadersAndFormats) {
    CommaSeparator comma;
    // The default grid already has cell 1,1; a write outside the shape would be ignored.
    TMathSG g;
    g.SetCells(1, 1, "1,23456");
    EXPECT_EQ(g.GetCellCurr(1, 1).Units(), 12346);
    // A point and a comma have to read as the same amount while the separator is a comma.
    g.SetCells(1, 1, "1.5");
    const auto a = g.GetCellCurr(1, 1);
    g.SetCells(1, 1, "1,5");
    EXPECT_EQ(g.GetCellCurr(1, 1), a);
    g.SetCells(1, 1, "");
    EXPECT_EQ(g.GetCellInt64(1, 1), 0);
    EXPECT_EQ(g.GetCellExt(1, 1), 0.0L);
    g.SetCellCurr(1, 1, Currency::FromUnits(25000));
    EXPECT_EQ(g.Cells(1, 1), "2,5");
    g.SetCellInt64(1, 1, -42);
    EXPECT_EQ(g.Cells(1, 1), "-42");
    g.SetCellExt(1, 1, 0.5L);
    EXPECT_EQ(g.Cells(1, 1), "0,5");
    // About 1e17, which times 10000 is about 1e21, past the 9.2e18 a 64-bit count can hold. The
    // reader throws instead of wrapping round.
    g.SetCells(1, 1, "99999999999999999");
    EXPECT_THROW(g.GetCellCurr(1, 1), ArithmeticError);
}

TEST(MathSG, ColumnKindsHave999UsableEntries) {
    TMathSG g;
    EXPECT_TRUE(g.SetColKind(0, ckMoney));
    EXPECT_TRUE(g.SetColKind(998, ckReal));
    EXPECT_FALSE(g.SetColKind(999, ckMoney));
    EXPECT_FALSE(g.SetColKind(-1, ckMoney));
    EXPECT_EQ(g.GetColKind(0), ckMoney);
    EXPECT_EQ(g.GetColKind(998), ckReal);
    // Reading a kind past the table gives text, the same as a column never given a kind, so
    // callers need no range check.
    EXPECT_EQ(g.GetColKind(999), ckText);
    EXPECT_EQ(g.GetColKind(5000), ckText);
}

// --- the cell block's bytes ----------------------------------------------------

TEST(CellBlock, TextColumnWithAnEmptyMiddleCell) {
    TMathSG g;
    Shape(g, 2, 4);
    g.SetCells(1, 1, "a");
    g.SetCells(1, 3, "c");
    g.SetCells(0, 1, "not stored");
    // One column and three data rows. Mask 0x05 sets bits 0 and 2, for grid rows 1 and 3; the
    // empty row 2 has no bytes of its own. With the 12 byte header, kind, mask and two strings of
    // 2 bytes, Seal writes 18.
    EXPECT_EQ(Written(g), Block().I32(0).I32(1).I32(3).B(0).B(0x05).S("a").S("c").Seal().bytes);
}

TEST(CellBlock, NineRowsHaveTwoMaskBytes) {
    TMathSG g;
    Shape(g, 1, 9, 0, 0);
    for (int r = 0; r < 9; ++r) g.SetCells(0, r, std::string(1, static_cast<char>('a' + r)));
    Block b;
    // Each mask stands directly before the strings of its own eight rows, not with the other masks
    // in front. Here 0xFF leads a to h, then 0x01 leads i alone.
    b.I32(0).I32(1).I32(9).B(0).B(0xFF);
    for (int r = 0; r < 8; ++r) b.S(std::string(1, static_cast<char>('a' + r)));
    b.B(0x01).S("i").Seal();
    EXPECT_EQ(Written(g), b.bytes);
}

TEST(CellBlock, NumberColumnsTravelAsTheirKinds) {
    TMathSG g;
    Shape(g, 4, 2, 0, 1);
    g.SetColKind(0, ckMoney);
    g.SetColKind(1, 3);  // any other kind: a 64-bit integer
    g.SetColKind(2, ckReal);
    // What is stored is the number read from the text: 12,5 travels as 125000 units, and -7x as
    // -7. An empty text column still writes its kind and a zero mask.
    g.SetCells(0, 1, "12,5");
    g.SetCells(1, 1, "-7x");
    g.SetCells(2, 1, "0,5");
    g.SetCells(3, 1, "");
    const Bytes bytes = Written(g);
    Block expected;
    expected.I32(0).I32(4).I32(1).B(7).B(1).I64(125000).B(3).B(1).I64(-7).B(6).B(1);
    const Real80 half = Real80::FromLongDouble(0.5L);
    expected.bytes.insert(expected.bytes.end(), half.bytes.begin(), half.bytes.end());
    expected.B(0).B(0).Seal();
    EXPECT_EQ(bytes, expected.bytes);
}

// Stored numbers come back in the number formats, whatever the separator, and
// the columns of a block with several mask groups land in their own cells.
TEST(CellBlock, StoredNumbersReadBackInTheNumberFormats) {
    // Values around zero, around one whole unit and at both ends of the 64-bit range, where sign
    // and rounding slips would show.
    const std::int64_t units[] = {0, 1, -1, 9999, 10000, -10000, 10001, 5000, -12345678, 1230,
                                  INT64_MAX, INT64_MIN, INT64_MIN + 1, 90000000000000};
    const int rows = static_cast<int>(sizeof units / sizeof units[0]);
    Block block;
    block.I32(0).I32(3).I32(rows);
    for (std::uint8_t kind : {ckMoney, ckInteger}) {
        block.B(kind);
        for (int r = 0; r < rows; ++r) {
            // Starts a mask every eight rows. For the 14 rows, r = 0 gives 0xFF, and r = 8 has six
            // rows left, so (1 << 6) - 1 = 0x3F.
            if (r % 8 == 0) block.B(static_cast<std::uint8_t>(r + 8 <= rows ? 0xFF : (1u << (rows - r)) - 1));
            block.I64(units[r]);
        }
    }
    block.B(ckText);
    for (int r = 0; r < rows; r += 2) {
        // 0x55 marks rows 0, 2, 4 and 6, and 0x15 marks rows 8, 10 and 12. The odd rows get
        // neither a bit nor bytes.
        if (r % 8 == 0) block.B(r < 8 ? 0x55 : 0x15);  // every other row of 14
        // Stored text has one byte per letter: 0xE6 is ж in Windows-1251, and the grid gives it
        // back in UTF-8.
        block.S("\xE6" + std::to_string(r));
    }
    block.Seal();
    const std::string saved = DecimalSeparator();
    // The separator changes the texts shown but must not change the bytes written back.
    for (const char* separator : {",", "."}) {
        SetDecimalSeparator(separator);
        TMathSG g;
        Shape(g, 2, 2);
        g.SetCells(2, 3, "old");
        TMathStream s = StreamOf(block.bytes);
        ASSERT_TRUE(g.LoadFromStream(s, true));
        EXPECT_EQ(s.Position(), s.Size());
        // The extra row is the fixed heading, which the block does not count.
        ASSERT_EQ(g.RowCount(), rows + 1);
        for (int r = 0; r < rows; ++r) {
            EXPECT_EQ(g.Cells(1, r + 1), FormatMoney(Currency::FromUnits(units[r]))) << separator << r;
            EXPECT_EQ(g.Cells(2, r + 1), FormatWholeNumber(units[r])) << r;
            EXPECT_EQ(g.Cells(3, r + 1), r % 2 ? "" : "ж" + std::to_string(r)) << r;
        }
        // Written again, the block is the same bytes.
        EXPECT_EQ(Written(g), block.bytes) << separator;
    }
    SetDecimalSeparator(saved);
}

TEST(CellBlock, CostPageRoundTrip) {
    CommaSeparator comma;
    TMathSG from;
    Shape(from, 6, 4);
    const std::uint8_t kinds[] = {7, 0, 7, 0, 0};
    // Column 0 is fixed, so kinds[0] belongs to grid column 1.
    for (int c = 1; c <= 5; ++c) from.SetColKind(c, kinds[c - 1]);
    const std::vector<std::vector<std::string>> rows = {
        {"1,23456", "2", "2.5", "Аренда офиса", "склад"},
        {"", "", "", "", ""},
        {"-3", "кг", "0", std::string(300, 'x'), "ё"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 5; ++c) from.SetCells(c + 1, r + 1, rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    TMathStream s;
    ASSERT_TRUE(from.SaveToStream(s));
    // Taken before the extra byte is written, so the position after loading can be held against
    // the true end of the block.
    const std::size_t end = s.Position();
    s.WriteByte(0xAB);  // what follows the block is not read

    TMathSG to;
    Shape(to, 6, 30);
    to.SetCells(0, 5, "fixed stays");
    s.SetPosition(0);
    ASSERT_TRUE(to.LoadFromStream(s, true));
    EXPECT_EQ(s.Position(), end);
    EXPECT_EQ(to.RowCount(), 4);
    EXPECT_EQ(to.ColCount(), 6);
    // The kinds come from the block; the receiving grid was never given any.
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(to.GetColKind(c), kinds[c - 1]);
    EXPECT_EQ(to.Cells(1, 1), "1,2346");  // money comes back in the money format
    EXPECT_EQ(to.Cells(3, 1), "2,5");
    EXPECT_EQ(to.Cells(4, 1), "Аренда офиса");
    EXPECT_EQ(to.Cells(5, 3), "ё");
    // A string's length is one byte, so the 300 letters are cut to 255 on saving.
    EXPECT_EQ(to.Cells(4, 3), std::string(255, 'x'));
    // A stored zero and an empty cell stay apart: the 0 has its mask bit set and comes back as 0,
    // while the empty cell has no bit and stays empty.
    EXPECT_EQ(to.Cells(3, 3), "0");
    EXPECT_EQ(to.Cells(1, 2), "");
}

// A long block is loaded in parts of rows side by side, and a long grid's
// texts are made and moved in parts: every cell ends as one after the other
// would have left it, whatever the grid held before.
TEST(CellBlock, LongBlocksLoadAsTheyWereStored) {
    CommaSeparator comma;
    const int rows = 40003;  // the last group of eight rows is not whole
    TMathSG from;
    Shape(from, 6, rows + 1);
    const std::uint8_t kinds[] = {ckMoney, ckText, ckReal, ckInteger, ckText};
    for (int c = 1; c <= 5; ++c) from.SetColKind(c, kinds[c - 1]);
    for (int r = 1; r <= rows; ++r) {
        // Each column skips rows by a different rule, so the masks differ from column to column.
        // The money texts are made by FormatMoney because the comparison below is on text: a
        // differently written amount would come back changed. Row 1 gives 12345 - 40000 = -27655
        // units, or -2,7655.
        if (r % 11 != 3) from.SetCells(1, r, FormatMoney(Currency::FromUnits(12345 * (r % 977) - 40000)));
        if (r % 5 != 0) from.SetCells(2, r, r % 3 ? "шт" : "Материалы строительные " + std::to_string(r % 61));
        if (r % 7 == 1) from.SetCells(3, r, std::to_string(r % 13) + ",5");
        if (r % 2) from.SetCells(4, r, std::to_string(r * 3 - 70000));
        // The length can be zero, as at r = 200, which writes an empty text.
        if (r % 13 > 4) from.SetCells(5, r, std::string(static_cast<std::size_t>(r % 40), 'z'));
    }
    TMathStream s;
    ASSERT_TRUE(from.SaveToStream(s));
    // Stops at the first differing cell, since one fault could otherwise print up to 200015 lines.
    // ASSERT and FAIL leave this lambda, not the test around it.
    auto expectLike = [&](const TMathSG& to, const TMathSG& like, const char* what) {
        ASSERT_EQ(to.RowCount(), rows + 1) << what;
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= 5; ++c)
                if (to.Cells(c, r) != like.Cells(c, r))
                    FAIL() << what << ": cell " << c << "," << r << " is \"" << to.Cells(c, r) << "\", not \""
                           << like.Cells(c, r) << "\"";
    };
    struct Case { const char* name; int rowsBefore; bool object; };
    // The three starts make the grid grow, shrink, and give up an object held by a cell that is
    // loaded over.
    for (const Case& c : {Case{"a short grid", 2, false}, Case{"a longer grid with texts", 70000, false},
                          Case{"a grid whose cell holds an object", 2, true}}) {
        TMathSG to;
        Shape(to, 6, c.rowsBefore);
        // Old texts in every third row show up if they are not cleared. Row 10, for example, gets
        // one here and is empty in the block.
        for (int r = 1; r < c.rowsBefore; r += 3) to.SetCells(2, r, "прежний текст, длиннее короткого");
        int object = 0;
        if (c.object) to.SetObjects(2, 1, &object);
        // The cases share one stream, so each has to rewind it.
        s.SetPosition(0);
        ASSERT_TRUE(to.LoadFromStream(s, true)) << c.name;
        EXPECT_EQ(s.Position(), s.Size()) << c.name;
        EXPECT_EQ(to.Objects(2, 1), nullptr) << c.name;
        expectLike(to, from, c.name);
        EXPECT_EQ(Written(to), s.Bytes()) << c.name;
    }
    // Columns added and taken away, rows taken away and added again: the
    // texts left stay in place.
    TMathSG copy;
    // Loaded before the source grid is reshaped, and left alone afterwards as the reference for
    // what must survive.
    Shape(copy, 6, 2);
    s.SetPosition(0);
    ASSERT_TRUE(copy.LoadFromStream(s, true));
    from.SetColCount(9);
    from.SetCells(8, rows, "x");
    // Dropping to 6 columns discards the text in column 8 for good; growing back to 9 gives an
    // empty cell.
    from.SetColCount(6);
    from.SetColCount(9);
    EXPECT_EQ(from.Cells(8, rows), "");
    expectLike(from, copy, "after the columns changed");
    // Rows 0 to 19 remain. After growing again, row 19 has its text and the rows from 20 on are
    // new and empty.
    from.SetRowCount(20);
    from.SetRowCount(rows + 1);
    EXPECT_EQ(from.Cells(2, 19), copy.Cells(2, 19));
    EXPECT_EQ(from.Cells(2, 20), "");
    EXPECT_EQ(from.Cells(2, rows), "");
}

TEST(CellBlock, SizeFollowsTheBlockOnlyWhenAskedOrTooSmall) {
    TMathSG src;
    Shape(src, 3, 11);  // 10 data rows
    src.SetCells(1, 10, "last");
    TMathStream s;
    ASSERT_TRUE(src.SaveToStream(s));

    struct Case { int rows, cols; bool exact; int wantRows, wantCols; };
    // With its fixed row and column the block needs 11 rows and 3 columns. Asked for the exact
    // size, the grid shrinks from 30 by 6 to that; not asked, it keeps the larger size, and it
    // grows only where it is too small.
    for (const Case& c : {Case{30, 6, true, 11, 3}, Case{30, 6, false, 30, 6}, Case{4, 2, false, 11, 3}}) {
        TMathSG g;
        Shape(g, c.cols, c.rows);
        g.SetCells(1, 20, "beyond");
        s.SetPosition(0);
        ASSERT_TRUE(g.LoadFromStream(s, c.exact));
        EXPECT_EQ(g.RowCount(), c.wantRows);
        EXPECT_EQ(g.ColCount(), c.wantCols);
        EXPECT_EQ(g.Cells(1, 10), "last");
    }
}

TEST(CellBlock, ColumnsWithoutAKindEntryReadAsText) {
    // Columns from index 999 on have no kind entry: written and read as text.
    TMathSG g;
    Shape(g, 1001, 2, 0, 1);
    g.SetCells(999, 1, "12,5");
    g.SetCells(1000, 1, "x");
    TMathStream s;
    ASSERT_TRUE(g.SaveToStream(s));
    TMathSG back;
    s.SetPosition(0);
    // Here the fixed counts are given by the caller: no fixed column and one fixed row, as in the
    // grid that was saved, so column 999 comes back as column 999.
    ASSERT_TRUE(back.ReadCells(s, 0, 1, true));
    EXPECT_EQ(back.Cells(999, 1), "12,5");
    EXPECT_EQ(back.Cells(1000, 1), "x");
}

TEST(CellBlock, EmptyBlocksLeaveOneEmptyDataRow) {
    TMathSG g;
    Shape(g, 3, 5);
    g.SetCells(0, 0, "№");
    g.SetCells(1, 1, "old");
    // Two columns and no rows: each column is a bare kind byte, with no mask. The grid still keeps
    // one data row under the heading.
    TMathStream s = StreamOf(Block().I32(0).I32(2).I32(0).B(0).B(0).Seal().bytes);
    ASSERT_TRUE(g.LoadFromStream(s, true));
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.FixedRows(), 1);
    // The old text in the remaining data row is cleared, while the heading cell stays.
    EXPECT_EQ(g.Cells(1, 1), "");
    EXPECT_EQ(g.Cells(0, 0), "№");
}

TEST(CellBlock, DamagedRealAndSlackAreHarmless) {
    TMathSG g;
    Shape(g, 2, 2);
    Block b;
    b.I32(0).I32(1).I32(1).B(ckReal).B(1);
    for (int i = 0; i < 10; ++i) b.B(0xFF);  // a NaN
    b.B(0xEE).B(0xEE);                        // slack inside the stated length
    b.Seal();
    TMathStream s = StreamOf(b.bytes);
    ASSERT_TRUE(g.LoadFromStream(s, true));
    // Reading ends at the stated length, 26 bytes, and not behind the last cell at 24. Whatever
    // follows the block in a stream would otherwise be read from the wrong place.
    EXPECT_EQ(s.Position(), b.bytes.size());
}

// A damaged block is refused with the grid and the stream position unchanged.
TEST(CellBlock, DamagedBlocksAreRefused) {
    // 19 bytes in all: 12 of header, kind, mask, 3 for ab and 2 for c. The cases below bend this
    // length or cut the bytes.
    const Bytes good = Block().I32(0).I32(1).I32(2).B(0).B(0x03).S("ab").S("c").Seal().bytes;
    // Changes the stated length and leaves the content alone. Like cut, it works on a copy, so
    // good stays whole for the other cases.
    auto withLength = [](Bytes b, std::int32_t n) {
        for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) >> (8 * i));
        return b;
    };
    auto cut = [](Bytes b, std::size_t n) { b.resize(n); return b; };
    struct Case { const char* what; Bytes bytes; };
    // The counts are bounded by the bytes present. A million columns would need a million kind
    // bytes, and 0x7FFFFFF0 rows some 268 million mask bytes. Rows without columns have no bytes
    // to be held against and are refused as well, and a column count of 0x7FFFFFFF would overflow
    // an int once a fixed column is added.
    const std::vector<Case> cases = {
        {"no length", {0x10, 0x00}},
        {"length past the stream", withLength(good, static_cast<std::int32_t>(good.size()) + 1)},
        {"stream cut inside the block", cut(good, good.size() - 1)},
        {"length too short for the header", withLength(good, 8)},
        {"negative length", withLength(good, -5)},
        {"content past the stated length", withLength(good, static_cast<std::int32_t>(good.size()) - 1)},
        {"negative columns", Block().I32(0).I32(-1).I32(2).Seal().bytes},
        {"negative rows", Block().I32(0).I32(1).I32(-2).B(0).Seal().bytes},
        {"more columns than bytes", Block().I32(0).I32(1000000).I32(1).B(0).B(0).Seal().bytes},
        {"more rows than bytes", Block().I32(0).I32(1).I32(0x7FFFFFF0).B(0).B(0).Seal().bytes},
        {"rows without columns", Block().I32(0).I32(0).I32(0x7FFFFFF0).Seal().bytes},
        {"huge column count", Block().I32(0).I32(0x7FFFFFFF).I32(0).Seal().bytes},
        {"string cut by the length", withLength(cut(good, good.size() - 1), static_cast<std::int32_t>(good.size()) - 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TMathSG g;
        Shape(g, 3, 4);
        g.SetCells(1, 1, "keep");
        g.SetColKind(1, ckMoney);
        TMathStream s = StreamOf(c.bytes);
        EXPECT_FALSE(g.LoadFromStream(s, true));
        // A refused load puts the position back, so the caller can still read the same bytes some
        // other way.
        EXPECT_EQ(s.Position(), 0u);
        EXPECT_EQ(g.RowCount(), 4);
        EXPECT_EQ(g.ColCount(), 3);
        EXPECT_EQ(g.Cells(1, 1), "keep");
        EXPECT_EQ(g.GetColKind(1), ckMoney);
    }
    // The undamaged block reads.
    TMathSG g;
    // The same bytes as the cases were made from, to show that the refusals came from the damage
    // and not from the sample.
    TMathStream s = StreamOf(good);
    EXPECT_TRUE(g.LoadFromStream(s, true));
    EXPECT_EQ(g.Cells(1, 2), "c");
}

TEST(CellBlock, BulkLoadNotifiesTheViewOnce) {
    TMathSG src;
    Shape(src, 3, 1001);
    for (int r = 1; r <= 1000; ++r) src.SetCells(1, r, "x");
    TMathStream s;
    ASSERT_TRUE(src.SaveToStream(s));
    TMathSG g;
    int texts = 0, other = 0;
    // Sorts the notices into text changes and the rest. Telling the view about each cell would
    // give 1000 text notices here; the load has to send a single one.
    g.GridChanged.Connect([&](const TGridChange& ch) {
        (ch.What == TGridChange::CellText || ch.What == TGridChange::AllTexts ? texts : other)++;
    });
    s.SetPosition(0);
    ASSERT_TRUE(g.LoadFromStream(s, true));
    EXPECT_EQ(texts, 1);
    EXPECT_LE(other, 3);
}

// --- the other grid operations ------------------------------------------------

TEST(MathSG, ClearLeavesOneEmptyDataRow) {
    TMathSG g;
    Shape(g, 3, 20);
    g.SetCells(0, 1, "1");
    g.SetCells(1, 1, "a");
    g.SetCells(2, 1, "b");
    int cleared = 0;
    g.OnClear = [&] { ++cleared; };
    g.Clear();
    // The heading and one data row are left. Column 0 is fixed and keeps its 1, while the data
    // cells of that row are emptied.
    EXPECT_EQ(g.RowCount(), 2);
    EXPECT_EQ(g.Cells(0, 1), "1");
    EXPECT_EQ(g.Cells(1, 1), "");
    EXPECT_EQ(g.Cells(2, 1), "");
    EXPECT_EQ(cleared, 1);
}

TEST(MathSG, SwapRows) {
    struct Case { int a, b; bool all, allowFixed, done; };
    // Row 0 is fixed and needs allowFixed, row 4 is past the end of four rows, and -1 is no row at
    // all. Swapping a row with itself counts as done.
    for (const Case& c : {Case{1, 0, false, false, false}, Case{1, 2, false, false, true},
                          Case{3, 4, false, false, false}, Case{-1, 1, false, false, false},
                          Case{0, 1, true, true, true}, Case{2, 2, false, false, true}}) {
        SCOPED_TRACE(std::to_string(c.a) + "<->" + std::to_string(c.b));
        TMathSG g;
        Shape(g, 3, 4);
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 3; ++col) g.SetCells(col, r, std::to_string(col) + std::to_string(r));
        EXPECT_EQ(g.SwapRows(c.a, c.b, c.all, c.allowFixed, true), c.done);
        if (!c.done) {
            EXPECT_EQ(g.Cells(1, 1), "11");
            EXPECT_EQ(g.Row(), 1);
            continue;
        }
        EXPECT_EQ(g.Cells(2, c.b), "2" + std::to_string(c.a));
        // The fixed column travels with the row when all is set; otherwise a row number in column
        // 0 stays in place.
        EXPECT_EQ(g.Cells(0, c.b), c.all ? "0" + std::to_string(c.a) : "0" + std::to_string(c.b));
        if (c.b >= 1) { EXPECT_EQ(g.Row(), c.b); }
    }
}

TEST(MathSG, ToLineFillsHeadersAndSkipsEmptyEntries) {
    TMathSG g;
    Shape(g, 3, 3);
    g.SetCells(1, 0, "keep");
    g.ToLine(0, false, {"№", "", "Цена", "too many"});
    EXPECT_EQ(g.Cells(0, 0), "№");
    EXPECT_EQ(g.Cells(1, 0), "keep");
    EXPECT_EQ(g.Cells(2, 0), "Цена");
    // The flag switches from filling a row to filling a column. Three rows take three entries: the
    // empty first one leaves the heading as it was, and c and d are dropped.
    g.ToLine(0, true, {"", "a", "b", "c", "d"});
    EXPECT_EQ(Column(g, 0), (std::vector<std::string>{"№", "a", "b"}));
}

TEST(MathSG, NumberLines) {
    TMathSG g;
    Shape(g, 3, 6);
    // True numbers the data rows in column 0, false the data columns in row 0. Both start at 1
    // behind the fixed part, so the corner cell stays empty.
    g.NumberLines(true);
    EXPECT_EQ(Column(g, 0), (std::vector<std::string>{"", "1", "2", "3", "4", "5"}));
    g.NumberLines(false);
    EXPECT_EQ(g.Cells(1, 0), "1");
    EXPECT_EQ(g.Cells(2, 0), "2");
    TMathSG noFixed;
    Shape(noFixed, 2, 2, 0, 0);
    noFixed.NumberLines(true);  // no fixed column: nothing to number into
    EXPECT_EQ(noFixed.Cells(0, 0), "");
}

TEST(MathSG, FitCells) {
    // The last column is wider than the others: in a width of 300 the three take 98 + 98 + 100 =
    // 296. A size of 0 gives widths of 0, never negative ones.
    struct Case { int line, margin, count, size, wantDefault, wantLast; };
    for (const Case& c : {Case{0, 0, 3, 300, 98, 100}, Case{1, 2, 4, 200, 38, 79},
                          Case{0, 0, 3, 0, 0, 0}}) {
        TMathSG g;
        Shape(g, c.count, c.count, 0, 0);
        g.SetGridLineWidth(c.line);
        // A width set by hand does not survive fitting: column 0 must end at the new default.
        g.SetColWidths(0, 500);
        g.Width = c.size;
        g.Height = c.size;
        g.FitCells(TMathSG::fcColumns, c.margin);
        EXPECT_EQ(g.DefaultColWidth(), c.wantDefault);
        EXPECT_EQ(g.ColWidths(0), c.wantDefault);
        EXPECT_EQ(g.ColWidths(c.count - 1), c.wantLast);
        EXPECT_EQ(g.RowHeights(0), 24);  // rows not asked for
        // Width and height are equal in each case, so the rows are expected to come out with the
        // same figures as the columns.
        g.FitCells(TMathSG::fcRows, c.margin);
        EXPECT_EQ(g.RowHeights(c.count - 1), c.wantLast);
    }
}

TEST(MathSG, HitTestAndCellRectFollowWidthsLinesAndScrolling) {
    TMathSG g;
    Shape(g, 3, 10);
    g.SetColWidths(0, 10);
    g.SetColWidths(1, 20);
    g.SetColWidths(2, 30);
    g.SetDefaultRowHeight(20);
    struct Case { int x, y, col, row; };
    // A cell owns its size plus the one pixel line behind it. Column 0 covers x 0 to 10, column 1
    // covers 11 to 31 and column 2 covers 32 to 62, so 63 is outside. Ten rows of 21 end at y 209.
    for (const Case& c : {Case{0, 0, 0, 0}, Case{10, 20, 0, 0}, Case{11, 21, 1, 1}, Case{62, 41, 2, 1},
                          Case{63, 42, -1, 2}, Case{-1, -1, -1, -1}, Case{5, 210, 0, -1}}) {
        int col = 0, row = 0;
        g.MouseToCell(c.x, c.y, col, row);
        EXPECT_EQ(col, c.col) << c.x;
        EXPECT_EQ(row, c.row) << c.y;
    }
    g.SetTopLeft(1, 5);  // scrolled: the fixed row stays, data starts at row 5
    int col = 0, row = 0;
    g.MouseToCell(15, 25, col, row);
    EXPECT_EQ(row, 5);
    // Left is 10 + 1 + 20 + 1 = 32. Above row 6 stand the fixed row and row 5, 21 pixels each, so
    // Top is 42. Right and Bottom leave out the line: 32 + 30 and 42 + 20.
    const TGridRect r = g.CellRect(2, 6);
    EXPECT_EQ(r.Left, 32);
    EXPECT_EQ(r.Top, 42);
    EXPECT_EQ(r.Right, 62);
    EXPECT_EQ(r.Bottom, 62);
    EXPECT_EQ(g.CellRect(1, 2).Right, 0);  // scrolled out of view
}

TEST(MathSG, ShapeChangesKeepCellsAndTheCurrentCellInside) {
    TMathSG g;
    Shape(g, 3, 5);
    g.SetCells(2, 4, "x");
    g.SetCells(1, 1, "y");
    g.SetRow(4);
    g.SetCol(2);
    g.SetColCount(2);
    // The current cell was at column 2, which is gone, so it is pulled back to the last column
    // left.
    EXPECT_EQ(g.Col(), 1);
    g.SetRowCount(2);
    EXPECT_EQ(g.Row(), 1);
    g.SetColCount(3);
    g.SetRowCount(5);
    EXPECT_EQ(g.Cells(2, 4), "");  // removed cells do not come back
    EXPECT_EQ(g.Cells(1, 1), "y");
    EXPECT_EQ(g.Cells(7, 7), "");
    // Outside the shape, reads give an empty text and writes do nothing.
    g.SetCells(7, 7, "ignored");
    g.SetFixedCols(5);  // fixed counts stay below the count
    EXPECT_EQ(g.FixedCols(), 2);
    // Fewer fixed columns: the first data column is shown and current again.
    g.SetFixedCols(0);
    EXPECT_EQ(g.LeftCol(), 0);
    EXPECT_EQ(g.Col(), 0);
    int col = -1, row = -1;
    g.MouseToCell(5, 30, col, row);
    EXPECT_EQ(col, 0);
    g.SetDefaultColWidth(40);
    EXPECT_EQ(g.ColWidths(0), 40);
}

TEST(MathSG, ColumnWidthsInTheSettingsFile) {
    const test::TempFolder folder("grid");
    const std::string path = folder / "Kalmeto.ini";
    // Declared before the grids, because an attached grid writes to it when it is destroyed.
    TIniFile ini(path);
    {
        // The inner scope ends the grid's life before the file is read below. The grid's name is
        // the section its widths are stored under.
        TMathSG g("SGDano");
        Shape(g, 2, 2);
        g.LoadColsFromIni(&ini);  // nothing stored yet: widths stay
        EXPECT_EQ(g.ColWidths(1), 64);
        g.SetColWidths(1, 77);
    }  // the attached grid stores its widths when destroyed
    // Each column has a key made of colw and its index. Column 0 was never changed and is stored
    // as well, with its 64.
    EXPECT_EQ(ini.ReadInteger("SGDano", "colw1", 0), 77);
    EXPECT_EQ(ini.ReadInteger("SGDano", "colw0", 0), 64);
    TMathSG again("SGDano");
    Shape(again, 2, 2);
    again.LoadColsFromIni(&ini);
    EXPECT_EQ(again.ColWidths(1), 77);
    again.LoadColsFromIni(nullptr);  // detached: nothing written at the end
    again.SaveColsToIni(nullptr);
}

// A column's widest figure follows an edited cell without looking through the
// column again: it grows with a wider text, stays with a narrower one that
// was not the widest, and only the widest getting narrower looks again.
TEST(MathSG, FigureWidthFollowsTheEditedCell) {
    TMathSG grid("SG");
    grid.SetColCount(2);
    grid.SetRowCount(1001);
    // r % 90 + 10 runs from 10 to 99, so the column starts with 90 different figures of equal
    // width.
    for (int r = 1; r <= 1000; ++r) grid.SetCells(1, r, std::to_string(r % 90 + 10));  // two digits
    int measured = 0;
    // Six per byte makes the widths easy to follow, and the counter shows how much of the column
    // was measured.
    grid.TextWidth = [&measured](const std::string& text) {
        ++measured;
        return static_cast<int>(text.size()) * 6;
    };
    // Set narrower than the figures, so the shown width is the one they need: two digits, 12.
    grid.SetColWidths(1, 5);
    EXPECT_EQ(grid.ShownColWidth(1), 12);
    // The cases build on one another and must run in this order. The 12345 in row 5 gives 5 * 6 =
    // 30; when it shrinks to 123, the column is searched again and 18 is the widest left.
    const struct {
        int row;
        const char* text;
        int shown;
        bool lookedThrough;
    } cases[] = {
        {5, "12345", 30, false},   // wider: grows
        {6, "7", 30, false},       // narrower, not the widest
        {7, "Сырьё", 30, false},   // a word is no figure
        {5, "123", 18, true},      // the widest narrower: looked through again
        {8, "", 18, false},
        {9, "1234", 24, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        measured = 0;
        grid.SetCells(1, c.row, c.text);
        EXPECT_EQ(grid.ShownColWidth(1), c.shown);
        // A full look measures dozens of figures and a plain edit a few at most, so 50 tells them
        // apart without fixing an exact count.
        EXPECT_EQ(measured >= 50, c.lookedThrough) << measured;  // 90 distinct figures
    }
}

}  // namespace
}  // namespace kalmeto
