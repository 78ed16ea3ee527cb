#pragma once

// A buffer whose last byte sits right before an inaccessible page, so that
// reading even one byte past it faults instead of going unnoticed.

#include <cstddef>

namespace vst_host {

class PageEndBuffer {
public:
    explicit PageEndBuffer(std::size_t size);
    ~PageEndBuffer();
    PageEndBuffer(const PageEndBuffer&) = delete;
    PageEndBuffer& operator=(const PageEndBuffer&) = delete;

    unsigned char* data() const { return data_; }  // null if the pages could not be had
    std::size_t size() const { return size_; }

private:
    void* base_ = nullptr;
    std::size_t mapped_ = 0;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace vst_host
