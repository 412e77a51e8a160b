// Fuzzes the project image reader: any bytes are either refused with a
// warning or accepted; an accepted image loads into the grids and into the
// windows' models as an open does (with its silent recalculation), and
// written again as version 3 it reads back to the same project.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <memory>
#include <sstream>

#include "base/CellBlock.h"
#include "components/MathSG.h"
#include "mainwindow/MainWindow.h"
#include "ports/ConsoleDialogs.h"
#include "windows/CategoryChooser.h"
#include "windows/ProductWindow.h"
#include "windows/CostSummaryWindow.h"
#include "windows/DiagramWindow.h"
#include "project/ProjectFile.h"
#include "base/VMathStream.h"
#include "project/ProgramModels.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

void LoadIntoGrid(const std::vector<std::uint8_t>& block, int columns, int fixedCols) {
    kalmeto::TMathSG grid("fuzz");
    grid.SetColCount(columns + fixedCols);
    grid.SetRowCount(2);
    grid.SetFixedCols(fixedCols);
    grid.SetFixedRows(1);
    kalmeto::TMathStream stream;
    stream.Write(block.data(), block.size());
    stream.SetPosition(0);
    // A block the image check accepted is one the grid accepts.
    Check(grid.LoadFromStream(stream, true));
    Check(grid.RowCount() >= 2);
}

// The windows' models as at start, kept from one input to the next as a
// user opens one file after another: what one project leaves behind must
// not break the open of the next. A finding may need the inputs before it:
// replay the findings folder in order (the replay test runs its folders so).
struct Sink {
    std::ostringstream sink;
    kalmeto::ConsoleDialogs dialogs{sink};
};

struct Models : Sink, kalmeto::ProgramModels {
    Models() : kalmeto::ProgramModels(dialogs) { form.FormActivate({}); }
};

void OpenInModels(const uint8_t* data, size_t size) {
    using namespace kalmeto;
    static Models* models = new Models;
    TMainWindow& form = models->form;
    form.Document.Clear();
    form.Document.Write(data, size);
    form.Loading = true;
    const bool accepted = ReadProjectImage(form, "fuzz.biz");
    form.Loading = false;
    form.Document.Clear();
    Check(accepted);
    form.Silent = true;
    form.Recalculate(TReread::Everything);
    form.Silent = false;
    models->diagram.RebuildKnownCategories();
    models->diagram.FormActivate();
    models->diagram.FormClose();
    // The user looks at every page: showing a page never throws.
    for (int p = 0; p < kPageCount; ++p) form.pageTabs.UserSelect(p);
    // What the windows now hold is a project the reader takes back.
    const std::vector<std::uint8_t> saved = WriteProjectImage(form);
    ProjectImage back;
    Check(ParseProjectImage(saved, "fuzz.biz", back).Accepted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kalmeto;
    ProjectImage image;
    const ImageCheck check = ParseProjectImage(data, size, "fuzz.biz", image);
    Check(!check.Warnings.empty() || check.Accepted);
    if (!check.Accepted) return 0;

    for (const PageRecord& page : image.Pages) {
        if (!page.Present) continue;
        CellBlock table;
        const std::vector<std::uint8_t> block(page.Bytes.begin() + kPageRecordHead, page.Bytes.end());
        std::int32_t rows = 0;
        const std::size_t length = CheckCellBlock(block.data(), block.size(), kCostTableColumns, rows);
        Check(length > 0);
        Check(DecodeCellBlock(block.data(), length, table));
        Check(table.ColCount() == kCostTableColumns);
        LoadIntoGrid(std::vector<std::uint8_t>(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length)),
                     kCostTableColumns, 1);
    }
    CellBlock aux;
    Check(DecodeCellBlock(image.AuxBlock.data(), image.AuxBlock.size(), aux));
    LoadIntoGrid(image.AuxBlock, kAuxTableColumns, 0);

    const std::vector<std::uint8_t> again = BuildProjectImage(image);
    ProjectImage back;
    const ImageCheck recheck = ParseProjectImage(again, "fuzz.biz", back);
    Check(recheck.Accepted && recheck.Warnings.empty());
    Check(back.Version == 3);
    Check(back.Header == image.Header);
    Check(back.CurrencyName == image.CurrencyName && back.ProductName == image.ProductName);
    Check(back.Diagram.RotationAngle == image.Diagram.RotationAngle && back.Diagram.SortOrder == image.Diagram.SortOrder);
    for (int p = 0; p < kPageCount; ++p) {
        const auto& was = image.Pages[static_cast<std::size_t>(p)];
        const auto& now = back.Pages[static_cast<std::size_t>(p)];
        if (was.Present) Check(now.Bytes == was.Bytes);
        else Check(now.Bytes == EmptyPageRecord());
    }
    Check(back.AuxBlock == image.AuxBlock);
    Check(back.Notes == image.Notes);

    OpenInModels(data, size);
    return 0;
}
