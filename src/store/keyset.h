#pragma once
// A set of row keys: a bit for each key of the usual range, and a set for the
// rare keys outside it, so that a file with huge IDs, or a goto to one, costs
// no memory.

#include <QtGlobal>
#include <algorithm>
#include <bit>
#include <unordered_set>
#include <vector>

namespace store {

struct KeySet {
    static constexpr qint64 kDenseKeys = qint64(1) << 27; // 16 MB of bits at most
    std::vector<quint64> bits;
    std::unordered_set<qint64> sparse;

    void reserveUpTo(qint64 key)
    {
        if (key >= 0)
            bits.assign(size_t(std::min(key, kDenseKeys - 1) >> 6) + 1, 0);
    }
    void mark(qint64 key)
    {
        if (key < 0 || key >= kDenseKeys) {
            sparse.insert(key);
            return;
        }
        const size_t word = size_t(key) >> 6;
        if (word >= bits.size())
            bits.resize(word + 1, 0);
        bits[word] |= quint64(1) << (key & 63);
    }
    bool contains(qint64 key) const
    {
        if (key < 0 || key >= kDenseKeys)
            return !sparse.empty() && sparse.count(key) > 0;
        const size_t word = size_t(key) >> 6;
        return word < bits.size() && (bits[word] >> (key & 63)) & 1;
    }
    qint64 size() const
    {
        qint64 n = qint64(sparse.size());
        for (quint64 w : bits)
            n += std::popcount(w);
        return n;
    }
    // Keeps the keys that are in other too.
    void intersect(const KeySet& other)
    {
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] &= i < other.bits.size() ? other.bits[i] : 0;
        std::erase_if(sparse, [&other](qint64 k) { return !other.contains(k); });
    }
    // Adds the keys of other.
    void unite(const KeySet& other)
    {
        if (bits.size() < other.bits.size())
            bits.resize(other.bits.size(), 0);
        for (size_t i = 0; i < other.bits.size(); ++i)
            bits[i] |= other.bits[i];
        sparse.insert(other.sparse.begin(), other.sparse.end());
    }
};

} // namespace store
