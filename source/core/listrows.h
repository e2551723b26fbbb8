#pragma once

#include "core/filtermatcher.h"

#include <wx/string.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// The rows of a list page: all of them, and the visible copy the list shows (the rows
// that passed the filter, then sorted) kept as indexes into all rows. Sorting is
// unstable; where it compares, descending order is the reversed comparison, never its
// negation.
template <class Row>
class CListRows
{
public:
    // All rows replaced; none is visible before the next Filter.
    void Assign(std::vector<Row> rows)
    {
        m_all = std::move(rows);
        m_visible.clear();
    }
    // One more row, also shown when visible (at the end, unsorted).
    void Append(Row row, bool visible)
    {
        m_all.push_back(std::move(row));
        if (visible)
            m_visible.push_back(static_cast<uint32_t>(m_all.size() - 1));
    }
    void Clear()
    {
        m_all.clear();
        m_visible.clear();
    }
    const std::vector<Row>& GetAll() const { return m_all; }
    // For changes of rows in place; adding or removing rows needs a Filter after it.
    std::vector<Row>& GetAll() { return m_all; }

    // The visible copy becomes the rows accepted, in the order of all rows.
    template <class Accept>
    void Filter(Accept accept)
    {
        m_visible.resize(m_all.size());
        size_t n = 0;
        // without a branch on the answer: the next rows are read while this one is tested
        for (size_t i = 0; i < m_all.size(); ++i)
        {
            m_visible[n] = static_cast<uint32_t>(i);
            n += accept(m_all[i]) ? 1 : 0;
        }
        m_visible.resize(n);
    }

    // The same as Filter with a row passing when every position's cell passes the
    // matcher, where cell (row, position) gives a reference to a text the row holds.
    // Only positions with a rule are read, and the texts of the rows ahead are fetched
    // while a row is tested, so they are not waited for one by one.
    template <class Cell>
    void FilterCells(const CFilterMatcher& matcher, const std::vector<int>& positions, Cell cell)
    {
        std::vector<int> ruled;
        for (int p : positions)
            if (matcher.HasRule(p))
                ruled.push_back(p);
        m_visible.resize(m_all.size());
        const size_t rows = m_all.size();
        if (ruled.empty())
        {
            for (size_t i = 0; i < rows; ++i)
                m_visible[i] = static_cast<uint32_t>(i);
            return;
        }
        // rows far ahead are fetched, then the texts of rows nearer ahead
        size_t n = 0;
        for (size_t i = 0; i < rows; ++i)
        {
            bool pass = true;
            for (int p : ruled)
            {
                if (i + kRowAhead < rows)
                    Prefetch(&cell(m_all[i + kRowAhead], p));
                if (i + kTextAhead < rows)
                    Prefetch(cell(m_all[i + kTextAhead], p).wx_str());
                pass = pass && matcher.Accepts(p, cell(m_all[i], p));
            }
            m_visible[n] = static_cast<uint32_t>(i);
            n += pass ? 1 : 0;
        }
        m_visible.resize(n);
    }

    size_t GetVisibleCount() const { return m_visible.size(); }
    // Null for a row past the visible copy.
    const Row* GetVisible(long row) const
    {
        if (row < 0 || static_cast<size_t>(row) >= m_visible.size())
            return nullptr;
        return &m_all[m_visible[static_cast<size_t>(row)]];
    }
    // The index in all rows of a visible row (the row must exist).
    size_t GetAllIndex(size_t row) const { return m_visible[row]; }

    // Sorts the visible copy by a number of each row (any integral type), each key
    // taken once per sort.
    template <class Key>
    void SortByNumber(Key key, bool descending)
    {
        SortByKey(
            [this, &key](const Row& r, size_t n) {
                if (n + kRowAhead < m_visible.size())
                    Prefetch(&m_all[m_visible[n + kRowAhead]]);
                return key(r);
            },
            descending);
    }

    // Sorts the visible copy by a number read from a text of each row (an address, a
    // decimal): text returns a reference to a string the row holds, number reads it.
    template <class Text, class Number>
    void SortByTextNumber(Text text, Number number, bool descending)
    {
        static_assert(std::is_reference<decltype(text(std::declval<const Row&>()))>::value,
                      "the sort text must live in the row");
        SortByKey(
            [this, &text, &number](const Row& r, size_t n) {
                if (n + kRowAhead < m_visible.size())
                    Prefetch(&text(m_all[m_visible[n + kRowAhead]]));
                if (n + kTextAhead < m_visible.size())
                    Prefetch(text(m_all[m_visible[n + kTextAhead]]).wx_str());
                return number(text(r));
            },
            descending);
    }

    // Sorts the visible copy by a text of each row, by character code; text returns a
    // reference to a string the row holds (no copies while sorting).
    template <class Text>
    void SortByText(Text text, bool descending)
    {
        static_assert(std::is_reference<decltype(text(std::declval<const Row&>()))>::value,
                      "the sort text must live in the row");
        typedef std::char_traits<wxStringCharType> Traits;
        struct Entry
        {
            // four characters after the part all texts share, 16 bits each (larger
            // codes cut to 0xFFFF, so equal prefixes are compared in full)
            uint64_t prefix;
            const wxStringCharType* data;
            uint32_t length;
            uint32_t index;
        };
        std::vector<Entry> keys;
        keys.reserve(m_visible.size());
        size_t common = SIZE_MAX;
        const wxStringCharType* first = nullptr;
        const size_t count = m_visible.size();
        for (size_t r = 0; r < count; ++r)
        {
            if (r + kRowAhead < count)
                Prefetch(&text(m_all[m_visible[r + kRowAhead]]));
            if (r + kTextAhead < count)
                Prefetch(text(m_all[m_visible[r + kTextAhead]]).wx_str());
            const uint32_t i = m_visible[r];
            const wxString& s = text(m_all[i]);
            const wxStringCharType* d = s.wx_str();
            const size_t n = s.length();
            if (!first)
            {
                first = d;
                common = n;
            }
            else
            {
                common = std::min(common, n);
                size_t c = 0;
                while (c < common && d[c] == first[c])
                    ++c;
                common = c;
            }
            keys.push_back({0, d, static_cast<uint32_t>(n), i});
        }
        if (keys.empty())
            return;
        for (size_t r = 0; r < keys.size(); ++r)
        {
            if (r + kTextAhead < keys.size())
                Prefetch(keys[r + kTextAhead].data + common);
            Entry& e = keys[r];
            uint64_t p = 0;
            for (size_t c = common; c < common + 4; ++c)
            {
                const uint64_t code = c < e.length ? std::min<uint64_t>(static_cast<uint64_t>(e.data[c]), 0xFFFF) : 0;
                p = (p << 16) | code;
            }
            e.prefix = p;
        }
        const size_t skip = common;
        const auto less = [skip](const Entry& a, const Entry& b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            const size_t la = a.length - skip, lb = b.length - skip;
            const int c = Traits::compare(a.data + skip, b.data + skip, std::min(la, lb));
            return c != 0 ? c < 0 : la < lb;
        };
        if (descending)
            std::sort(keys.begin(), keys.end(), [&less](const Entry& a, const Entry& b) { return less(b, a); });
        else
            std::sort(keys.begin(), keys.end(), less);
        for (size_t n = 0; n < keys.size(); ++n)
            m_visible[n] = keys[n].index;
    }

private:
    // The sort of both number sorts: key (row, visible index) gives an integral number.
    template <class Key>
    void SortByKey(Key key, bool descending)
    {
        typedef std::decay_t<decltype(key(std::declval<const Row&>(), size_t()))> Number;
        static_assert(std::is_integral<Number>::value, "numeric sort key");
        typedef std::make_unsigned_t<Number> Unsigned;
        const size_t count = m_visible.size();
        if (count == 0)
            return;
        // the keys as unsigned numbers in the same order (signed ones with the sign bit
        // flipped)
        const Unsigned flip = std::is_signed<Number>::value ? Unsigned(Unsigned(1) << (sizeof(Number) * 8 - 1)) : 0;
        std::vector<uint64_t> keys(count);
        uint64_t low = UINT64_MAX, high = 0;
        for (size_t n = 0; n < count; ++n)
        {
            keys[n] = static_cast<Unsigned>(static_cast<Unsigned>(key(m_all[m_visible[n]], n)) ^ flip);
            low = std::min(low, keys[n]);
            high = std::max(high, keys[n]);
        }
        if (high - low <= UINT32_MAX)
        {
            RadixSort(keys, low, high, descending);
            return;
        }
        struct Entry
        {
            uint64_t key;
            uint32_t index;
        };
        std::vector<Entry> entries(count);
        for (size_t n = 0; n < count; ++n)
            entries[n] = {keys[n], m_visible[n]};
        if (descending)
            std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return b.key < a.key; });
        else
            std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        for (size_t n = 0; n < count; ++n)
            m_visible[n] = entries[n].index;
    }

    // Orders the visible rows by their keys (keys[n] belongs to visible row n, all
    // within 2^32 of each other) a byte at a time from the lowest, only the bytes in
    // which keys differ; descending as the keys counted down from the highest.
    void RadixSort(const std::vector<uint64_t>& wide, uint64_t low, uint64_t high, bool descending)
    {
        const size_t count = wide.size();
        std::vector<uint32_t> keys(count), otherKeys(count), otherRows(count);
        for (size_t n = 0; n < count; ++n)
            keys[n] = static_cast<uint32_t>(descending ? high - wide[n] : wide[n] - low);
        for (uint64_t span = high - low, shift = 0; span != 0; shift += 8, span >>= 8)
        {
            size_t start[257] = {};
            for (uint32_t k : keys)
                ++start[((k >> shift) & 0xFF) + 1];
            for (int b = 0; b < 256; ++b)
                start[b + 1] += start[b];
            for (size_t n = 0; n < count; ++n)
            {
                const size_t to = start[(keys[n] >> shift) & 0xFF]++;
                otherKeys[to] = keys[n];
                otherRows[to] = m_visible[n];
            }
            keys.swap(otherKeys);
            m_visible.swap(otherRows);
        }
    }

    // How far ahead rows and their texts are fetched while a pass reads them.
    static const size_t kRowAhead = 64;
    static const size_t kTextAhead = 16;

    static void Prefetch(const void* address)
    {
#if defined(__GNUC__)
        __builtin_prefetch(address);
#else
        (void)address;
#endif
    }

    std::vector<Row> m_all;
    std::vector<uint32_t> m_visible;
};
