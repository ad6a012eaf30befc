#pragma once

#include <QRawFont>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

// Which codes below 65536 a face has, as QRawFont::supportsCharacter tells,
// kept for the whole process and shared by every thread: the widest range
// asks the face about 65 503 codes for each measure, save, load and table,
// and each answer is a character map lookup in FreeType. Learnt 256 codes
// at a time, so that a small range asks about little more than its own.
class FaceCoverage
{
public:
    static constexpr int Codes = 65536;

    // The coverage of raw's face; null for a face without a character map
    // table to tell it by.
    static std::shared_ptr<FaceCoverage> of(const QRawFont &raw);

    // Asks raw, a raw font of the same face, about codes not learnt yet.
    bool has(const QRawFont &raw, int code)
    {
        const int block = code / BlockCodes;
        if (!learnt[std::size_t(block)].load(std::memory_order_acquire))
            learn(raw, block);
        return (bits[std::size_t(code / 64)] >> (code % 64)) & 1u;
    }

private:
    static constexpr int BlockCodes = 256;
    void learn(const QRawFont &raw, int block);

    std::mutex learning;
    std::array<std::atomic<bool>, Codes / BlockCodes> learnt{};
    std::array<quint64, Codes / 64> bits{};
};
