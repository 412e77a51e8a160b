/*
 * Keeps strings in one block of raw memory, like a vector whose elements are built, moved and
 * destroyed by hand, in parts handed to ForEachPart. Slots below size_ hold live strings and those
 * from size_ to capacity_ are unbuilt memory, a rule that resizing and reshaping must restore
 * before they return. A new block is allocated before the old one is touched, so a failed
 * allocation leaves the texts as they were.
 */
#include "components/CellTexts.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "base/Parallel.h"

namespace kalmeto {

namespace {

// So many texts (2 MiB of them) or more make a part of their own.
constexpr std::size_t kTextsPerPart = std::size_t{1} << 16;

std::string* Allocate(std::size_t n) {
    return n == 0 ? nullptr : static_cast<std::string*>(::operator new(n * sizeof(std::string)));
}

void Deallocate(std::string* p) { ::operator delete(p); }

// Making, moving and destroying a text throw nothing.
void MakeEmpty(std::string* p, std::size_t begin, std::size_t end) {
    ForEachPart(end - begin, kTextsPerPart, 1, [p, begin](std::size_t b, std::size_t e) noexcept {
        for (std::size_t i = begin + b; i < begin + e; ++i) new (p + i) std::string();
    });
}

void Destroy(std::string* p, std::size_t begin, std::size_t end) {
    ForEachPart(end - begin, kTextsPerPart, 1, [p, begin](std::size_t b, std::size_t e) noexcept {
        std::destroy(p + begin + b, p + begin + e);
    });
}

}  // namespace

CellTexts::~CellTexts() {
    Destroy(data_, 0, size_);
    Deallocate(data_);
}

// keep must not exceed size_ or size, and size must fit in capacity. Moved-from strings are still
// live objects, so the whole old range is destroyed before its memory is released.
void CellTexts::MoveTo(std::size_t capacity, std::size_t keep, std::size_t size) {
    std::string* const fresh = Allocate(capacity);
    ForEachPart(keep, kTextsPerPart, 1, [fresh, this](std::size_t b, std::size_t e) noexcept {
        for (std::size_t i = b; i < e; ++i) new (fresh + i) std::string(std::move(data_[i]));
    });
    MakeEmpty(fresh, keep, size);
    Destroy(data_, 0, size_);
    Deallocate(data_);
    data_ = fresh;
    size_ = size;
    capacity_ = capacity;
}

void CellTexts::resize(std::size_t size) {
    if (size <= size_) {
        Destroy(data_, size, size_);
        size_ = size;
        return;
    }
    if (size <= capacity_) {
        MakeEmpty(data_, size_, size);
        size_ = size;
        return;
    }
    // Grown as a vector grows: a row added at a time costs no copy of all.
    MoveTo(std::max(size, capacity_ + capacity_ / 2), size_, size);
}

void CellTexts::shrink_to_fit() {
    if (capacity_ > size_) MoveTo(size_, size_, size_);
}

void CellTexts::Reshape(std::size_t rows, std::size_t oldWidth, std::size_t newWidth) {
    const std::size_t size = rows * newWidth;
    std::string* const fresh = Allocate(size);
    const std::size_t keep = std::min(oldWidth, newWidth);
    // Parts are counted in rows here: a width of 10 gives 6553 rows a part. The inner max avoids
    // dividing by zero at width 0, and the outer one keeps a part at one row when a row holds more
    // than 65536 texts.
    ForEachPart(rows, std::max<std::size_t>(1, kTextsPerPart / std::max<std::size_t>(1, newWidth)), 1,
                [&](std::size_t b, std::size_t e) noexcept {
                    for (std::size_t r = b; r < e; ++r) {
                        for (std::size_t c = 0; c < keep; ++c)
                            new (fresh + r * newWidth + c) std::string(std::move(data_[r * oldWidth + c]));
                        for (std::size_t c = keep; c < newWidth; ++c) new (fresh + r * newWidth + c) std::string();
                    }
                });
    Destroy(data_, 0, size_);
    Deallocate(data_);
    data_ = fresh;
    size_ = size;
    capacity_ = size;
}

}  // namespace kalmeto
