#pragma once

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
// unstable; descending order is the reversed comparison, never its negation.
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
        m_visible.clear();
        m_visible.reserve(m_all.size());
        for (size_t i = 0; i < m_all.size(); ++i)
            if (accept(m_all[i]))
                m_visible.push_back(static_cast<uint32_t>(i));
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
        typedef std::decay_t<decltype(key(std::declval<const Row&>()))> Number;
        static_assert(std::is_integral<Number>::value, "numeric sort key");
        struct Entry
        {
            Number key;
            uint32_t index;
        };
        std::vector<Entry> keys;
        keys.reserve(m_visible.size());
        for (uint32_t i : m_visible)
            keys.push_back({key(m_all[i]), i});
        if (descending)
            std::sort(keys.begin(), keys.end(), [](const Entry& a, const Entry& b) { return b.key < a.key; });
        else
            std::sort(keys.begin(), keys.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        for (size_t n = 0; n < keys.size(); ++n)
            m_visible[n] = keys[n].index;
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
            const wxStringCharType* data;
            uint32_t length;
            uint32_t index;
        };
        struct Less
        {
            bool operator()(const Entry& a, const Entry& b) const
            {
                const int c = Traits::compare(a.data, b.data, std::min(a.length, b.length));
                return c != 0 ? c < 0 : a.length < b.length;
            }
        };
        std::vector<Entry> keys;
        keys.reserve(m_visible.size());
        for (uint32_t i : m_visible)
        {
            const wxString& s = text(m_all[i]);
            keys.push_back({s.wx_str(), static_cast<uint32_t>(s.length()), i});
        }
        const Less less;
        if (descending)
            std::sort(keys.begin(), keys.end(), [&less](const Entry& a, const Entry& b) { return less(b, a); });
        else
            std::sort(keys.begin(), keys.end(), less);
        for (size_t n = 0; n < keys.size(); ++n)
            m_visible[n] = keys[n].index;
    }

private:
    std::vector<Row> m_all;
    std::vector<uint32_t> m_visible;
};
