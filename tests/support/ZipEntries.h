#pragma once
// The files inside a zip archive (a workbook is one), read back for a test to
// look at the bytes a writer put there.
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kalmeto::test {

// Every entry by its name, unpacked; throws std::runtime_error naming what is
// wrong with an archive it cannot read.
std::map<std::string, std::string> ZipEntries(const std::string& archive);

// The numbers of a workbook's cells (its <v> values); each one, and each
// number of an attribute (a width, a margin), that a spreadsheet would not
// read as written (not "-12.5" or "1E-05": a comma, say) goes to wrong, with
// the name of the file inside.
std::set<std::string> WorkbookNumbers(const std::string& workbook, std::vector<std::string>& wrong);

}  // namespace kalmeto::test
