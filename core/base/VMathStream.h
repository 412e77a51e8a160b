#pragma once
// The typed byte buffer every binary form of the program is built with: the
// project image, the page records, the category index and category items.
// Integers are little-endian; short strings are one length byte and up to 255
// bytes of Windows-1251 text (UTF-8 in memory, converted on the way).
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Numbers.h"

namespace kalmeto {

// The 80-bit extended real of the files, kept as its ten bytes (x87 layout:
// 64-bit significand with explicit integer bit, then sign and 15-bit exponent)
// so that whatever a file holds is written back bit for bit.
struct Real80 {
    std::array<std::uint8_t, 10> bytes{};

    static Real80 FromLongDouble(long double value);
    long double ToLongDouble() const;

    friend bool operator==(const Real80& a, const Real80& b) { return a.bytes == b.bytes; }
    friend bool operator!=(const Real80& a, const Real80& b) { return !(a == b); }
};

// Value-type codes of the typed access; only the low seven bits of a code count.
enum ValueCode : int {
    vcString = 0,  // short string, through a std::string* (UTF-8)
    vcBool = 1,    // Boolean or kind/mask byte, 1 byte
    vcByte = 2,    // 1 byte
    vcInt16 = 3,   // 2 bytes
    vcInt32 = 4,   // 4 bytes
    vcInt64 = 5,   // 8 bytes
    vcReal = 6,    // 10 bytes (Real80)
    vcMoney = 7,   // 8 bytes (Currency units)
};

// Bytes of a fixed-size value code (after masking to seven bits); 0 for the
// string code and for invalid codes.
std::size_t ValueCodeSize(int code);
// True for codes whose low seven bits are 0..7.
bool IsValidValueCode(int code);

class TMathStream {
public:
    TMathStream() = default;

    std::size_t Size() const { return Buffer().size(); }
    std::size_t Position() const { return position_; }
    // The position may lie past the end; a write there grows the buffer with zeros.
    void SetPosition(std::size_t position) { position_ = position; }
    // Cuts or grows (with zeros); the position is kept (it may end past the end).
    void SetSize(std::size_t size);
    void Clear();  // empty, position 0; the storage is kept for what comes next
    // Empty, position 0, and the storage given back: for a buffer as large as
    // a whole project that has done its work.
    void Release() {
        std::vector<std::uint8_t>().swap(data_);
        shared_.reset();
        position_ = 0;
    }
    // Takes the bytes as the whole content, without copying; position 0.
    void Adopt(std::vector<std::uint8_t>&& bytes) {
        data_ = std::move(bytes);
        shared_.reset();
        position_ = 0;
    }
    const std::uint8_t* Data() const { return Buffer().data(); }
    const std::vector<std::uint8_t>& Bytes() const { return Buffer(); }

    // The bytes as a buffer that no longer changes, for others to keep
    // without a copy (an undo step keeps a page record so). The stream goes
    // on reading that buffer; its first change works on a copy of its own.
    std::shared_ptr<const std::vector<std::uint8_t>> Share();
    bool Shared() const { return shared_ != nullptr; }
    // When the stream holds exactly these bytes, it keeps them through the
    // shared buffer and lets its own copy go; the position stays. False,
    // nothing changed, when the bytes differ.
    bool ShareEqual(const std::shared_ptr<const std::vector<std::uint8_t>>& bytes);
    // Takes the shared buffer as the whole content, without copying; position 0.
    void AdoptShared(std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
        shared_ = std::move(bytes);
        std::vector<std::uint8_t>().swap(data_);
        position_ = 0;
    }

    // Raw transfer at the position; return the number of bytes transferred.
    std::size_t Read(void* buffer, std::size_t count) {
        const std::vector<std::uint8_t>& data = Buffer();
        if (position_ < data.size() && count - 1 < data.size() - position_) {
            std::memcpy(buffer, data.data() + position_, count);
            position_ += count;
            return count;
        }
        return ReadPart(buffer, count);
    }
    std::size_t Write(const void* buffer, std::size_t count) {
        if (!shared_ && position_ == data_.size() && count <= data_.capacity() - position_) {
            // Appending within the capacity: the common case, and it cannot fail.
            const auto* const bytes = static_cast<const std::uint8_t*>(buffer);
            data_.insert(data_.end(), bytes, bytes + count);
            position_ += count;
            return count;
        }
        return WriteGrowing(buffer, count);
    }

    // Short strings: written converted to Windows-1251 ("?" for characters it
    // lacks), cut to 255 bytes after conversion. ReadString returns false at
    // once, reading nothing, at or past the end; otherwise reads the length byte
    // and the text, true only if all of it came (what came is still converted).
    bool WriteString(std::string_view utf8);
    bool ReadString(std::string& utf8);
    // The same with the text already in Windows-1251 (no conversion).
    bool WriteRawString(std::string_view cp1251);
    bool ReadRawString(std::string& cp1251);

    // Typed access by value code. Code 0 takes a std::string* (UTF-8);
    // the other codes copy their size from/to the buffer. An invalid code
    // transfers nothing and returns false.
    bool WriteValue(const void* buffer, int code);
    bool WriteValueAt(const void* buffer, int code, std::size_t position);  // position restored
    bool ReadValue(void* buffer, int code);

    bool WriteBool(bool value);
    bool ReadBool(bool& value);  // any non-zero byte is true
    bool WriteByte(std::uint8_t value);
    bool ReadByte(std::uint8_t& value);
    bool WriteInt16(std::int16_t value);
    bool ReadInt16(std::int16_t& value);
    bool WriteInt32(std::int32_t value);
    bool ReadInt32(std::int32_t& value);
    bool WriteInt64(std::int64_t value);
    bool ReadInt64(std::int64_t& value);
    bool WriteMoney(Currency value);
    bool ReadMoney(Currency& value);
    bool WriteReal(const Real80& value);
    bool ReadReal(Real80& value);
    bool WriteInt32At(std::int32_t value, std::size_t position);

    // Whole-file transfer. LoadFromFile replaces the content only when the
    // whole file was read (position 0 then); SaveToFile replaces the target
    // atomically (temporary file in the same folder, flushed, renamed), so a
    // failed save leaves the old file intact. On failure LastError() says why.
    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path) const;
    const std::string& LastError() const { return lastError_; }

private:
    std::size_t ReadPart(void* buffer, std::size_t count);
    std::size_t WriteGrowing(const void* buffer, std::size_t count);
    const std::vector<std::uint8_t>& Buffer() const { return shared_ ? *shared_ : data_; }
    // Before a change: a shared buffer becomes a copy of the stream's own.
    void Own();

    // The bytes: data_, or while they are shared, *shared_ (data_ empty).
    std::vector<std::uint8_t> data_;
    std::shared_ptr<const std::vector<std::uint8_t>> shared_;
    std::size_t position_ = 0;
    mutable std::string lastError_;
};

}  // namespace kalmeto
