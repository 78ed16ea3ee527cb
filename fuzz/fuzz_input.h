#pragma once

// Reads a fuzz input front to back as little-endian values; past its end
// every read gives zeros. Front to back so seed inputs are easy to write.

#include <cstddef>
#include <cstdint>
#include <cstring>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}

    bool empty() const { return left_ == 0; }
    std::size_t left() const { return left_; }

    template <typename T>
    T take()
    {
        unsigned char bytes[sizeof(T)] = {};
        const std::size_t n = left_ < sizeof(T) ? left_ : sizeof(T);
        std::memcpy(bytes, p_, n);
        p_ += n;
        left_ -= n;
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

    // Copies up to n bytes into out, zero-filling the rest.
    void fill(void* out, std::size_t n)
    {
        if (n == 0)
            return;
        const std::size_t k = left_ < n ? left_ : n;
        std::memcpy(out, p_, k);
        std::memset(static_cast<unsigned char*>(out) + k, 0, n - k);
        p_ += k;
        left_ -= k;
    }

private:
    const std::uint8_t* p_;
    std::size_t left_;
};
