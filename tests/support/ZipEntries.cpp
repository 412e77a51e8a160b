/*
 * Unpacks a zip archive held in a string and picks the cell values out of the XML inside.
 * ZipEntries finds the end record, walks the central directory and follows each entry to its data,
 * which is copied as stored or passed through Inflated. Le does the header reads and throws when
 * one would run past the end. WorkbookNumbers builds on ZipEntries, so a damaged archive throws
 * there too.
 */
#include "ZipEntries.h"

#include <zlib.h>

#include <cstdint>
#include <regex>
#include <stdexcept>

namespace kalmeto::test {
namespace {

// Goes from the highest byte down, as zip fields are little-endian: 50 4b 01 02 gives 0x02014b50.
std::uint32_t Le(const std::string& s, std::size_t at, int bytes) {
    if (at + static_cast<std::size_t>(bytes) > s.size()) throw std::runtime_error("zip: cut short");
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

std::string Inflated(const std::string& packed, std::size_t size) {
    std::string out(size, '\0');
    z_stream z{};
    // Negative window bits mean raw deflate: zip entries carry no zlib header or checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) throw std::runtime_error("zip: inflateInit2");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    // The buffer has exactly the size the directory gives, so a stream that unpacks to more or
    // less is refused.
    if (status != Z_STREAM_END || z.total_out != size) throw std::runtime_error("zip: bad deflate stream");
    return out;
}

}  // namespace

std::map<std::string, std::string> ZipEntries(const std::string& zip) {
    // The end of the central directory, looked for from the back (a comment may follow it).
    std::size_t end = std::string::npos;
    // The end record takes at least 22 bytes, so the search starts that far from the end.
    for (std::size_t at = zip.size() >= 22 ? zip.size() - 22 : 0; at != std::string::npos; --at) {
        if (Le(zip, at, 4) == 0x06054b50) {
            end = at;
            break;
        }
        if (at == 0) break;
    }
    if (end == std::string::npos) throw std::runtime_error("zip: no central directory");
    const std::uint32_t count = Le(zip, end + 10, 2);
    std::size_t at = Le(zip, end + 16, 4);
    std::map<std::string, std::string> entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (Le(zip, at, 4) != 0x02014b50) throw std::runtime_error("zip: bad central entry");
        // Sizes come from the central directory, since a local header may hold zeros when they
        // follow the data.
        const std::uint32_t method = Le(zip, at + 10, 2), packedSize = Le(zip, at + 20, 4),
                            size = Le(zip, at + 24, 4), nameLength = Le(zip, at + 28, 2),
                            extraLength = Le(zip, at + 30, 2), commentLength = Le(zip, at + 32, 2),
                            local = Le(zip, at + 42, 4);
        const std::string name = zip.substr(at + 46, nameLength);
        if (Le(zip, local, 4) != 0x04034b50) throw std::runtime_error("zip: bad local header of " + name);
        // The local name and extra lengths are read anew: the extra field may differ from the
        // central one.
        const std::size_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
        // Without this check substr would quietly return a shorter piece.
        if (data + packedSize > zip.size()) throw std::runtime_error("zip: " + name + " cut short");
        const std::string packed = zip.substr(data, packedSize);
        if (method == 0) entries[name] = packed;
        else if (method == 8) entries[name] = Inflated(packed, size);
        else throw std::runtime_error("zip: " + name + " packed by method " + std::to_string(method));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

// Appends to wrong without clearing it. The set holds texts, so "1" and "1.0" stay apart, and a
// malformed value is reported and still returned.
std::set<std::string> WorkbookNumbers(const std::string& workbook, std::vector<std::string>& wrong) {
    // A formula's cached text (t="str") is no number.
    const std::regex value("<c( [^>]*)>(?:<f>[^<]*</f>)?<v>([^<]*)</v>"), number("-?[0-9]+(\\.[0-9]+)?(E[-+][0-9]+)?"),
        commaInAttribute("=\"[-+]?[0-9]*,[0-9]+\"");
    std::set<std::string> values;
    for (const auto& [name, xml] : ZipEntries(workbook)) {
        for (std::sregex_iterator a(xml.begin(), xml.end(), commaInAttribute), end; a != end; ++a)
            wrong.push_back(name + ": " + a->str());
        for (std::sregex_iterator v(xml.begin(), xml.end(), value), end; v != end; ++v) {
            if ((*v)[1].str().find(" t=\"str\"") != std::string::npos) continue;
            // The whole text must match: "12,5" fails, though a search would accept its "12".
            if (!std::regex_match((*v)[2].str(), number)) wrong.push_back(name + ": " + v->str());
            values.insert((*v)[2]);
        }
    }
    return values;
}

}  // namespace kalmeto::test
