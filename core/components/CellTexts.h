#pragma once
// The texts of a grid's cells, one after the other. A large grid's texts are
// made, moved and let go in parts side by side: on one core, bringing the
// memory of a hundred thousand rows into use costs more than filling it.
#include <cstddef>
#include <string>

namespace kalmeto {

class CellTexts {
public:
    CellTexts() = default;
    ~CellTexts();
    CellTexts(const CellTexts&) = delete;
    CellTexts& operator=(const CellTexts&) = delete;

    std::size_t size() const { return size_; }
    std::string& operator[](std::size_t i) { return data_[i]; }
    const std::string& operator[](std::size_t i) const { return data_[i]; }
    // The first texts are kept; texts added are empty. Throws std::bad_alloc
    // with the texts as they were.
    void resize(std::size_t size);
    // The texts in memory of their own size.
    void shrink_to_fit();
    // Every text, in rows of oldWidth texts, moved into rows of newWidth
    // (a text beyond the new width goes, a new one is empty).
    void Reshape(std::size_t rows, std::size_t oldWidth, std::size_t newWidth);

private:
    void MoveTo(std::size_t capacity, std::size_t keep, std::size_t size);

    std::string* data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

}  // namespace kalmeto
