#pragma once
// Integer points and axis-aligned boxes of the device grid. A box holds its
// minimum and its maximum point, and both corners are inside the box.
#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <type_traits>
#include "module_tag.h"
#include "msg_internal_error.h"
#include "ytl_ops_sys.h"

namespace YTL {

struct DEFAULT_COORDINATE_SPACE {};

template <unsigned N, class T = int, class SPACE = DEFAULT_COORDINATE_SPACE>
class POINT {
public:
    static_assert(N >= 1, "a point has at least one coordinate");
    using coordinate_type = T;
    static constexpr unsigned DIMENSIONS = N;

    POINT() : m_coords() {}
    template <class... C, class = std::enable_if_t<sizeof...(C) == N && (std::is_convertible<C, T>::value && ...)>>
    POINT(C... coords) : m_coords{{static_cast<T>(coords)...}}
    {
    }

    T& operator[](std::size_t idim) { return m_coords[idim]; }
    const T& operator[](std::size_t idim) const { return m_coords[idim]; }
    T& at(std::size_t idim) { return m_coords.at(idim); }
    const T& at(std::size_t idim) const { return m_coords.at(idim); }

    T x() const { return m_coords[0]; }
    template <unsigned M = N, class = std::enable_if_t<(M >= 2)>>
    T y() const
    {
        return m_coords[1];
    }
    template <unsigned M = N, class = std::enable_if_t<(M >= 3)>>
    T z() const
    {
        return m_coords[2];
    }

    friend bool operator==(const POINT& a, const POINT& b) { return a.m_coords == b.m_coords; }
    friend bool operator!=(const POINT& a, const POINT& b) { return !(a == b); }

private:
    std::array<T, N> m_coords;
};

// "(x, y)", and likewise for other dimensions.
template <unsigned N, class T, class SPACE>
std::ostream& operator<<(std::ostream& os, const POINT<N, T, SPACE>& p)
{
    os << '(';
    for (unsigned i = 0; i < N; ++i) os << (i ? ", " : "") << p[i];
    return os << ')';
}

template <unsigned N, class T = int, class SPACE = DEFAULT_COORDINATE_SPACE>
class BBOX {
public:
    using point_type = POINT<N, T, SPACE>;

    BBOX() = default;
    BBOX(const point_type& min_point, const point_type& max_point) : m_min_point(min_point), m_max_point(max_point) {}
    template <unsigned M = N, class = std::enable_if_t<M == 2>>
    BBOX(T xmin, T ymin, T xmax, T ymax) : m_min_point(xmin, ymin), m_max_point(xmax, ymax)
    {
    }

    const point_type& get_min_point() const { return m_min_point; }
    const point_type& get_max_point() const { return m_max_point; }
    void set_min_point(const point_type& p) { m_min_point = p; }
    void set_max_point(const point_type& p) { m_max_point = p; }

    // No dimension has its maximum below its minimum.
    bool is_valid() const
    {
        for (unsigned idim = 0; idim < N; ++idim)
            if (m_max_point[idim] < m_min_point[idim]) return false;
        return true;
    }

    // Grid points along one dimension, corners included.
    int64_t get_width(unsigned idim) const
    {
        return int64_t(m_max_point.at(idim)) - int64_t(m_min_point.at(idim)) + 1;
    }

    bool contains(const point_type& p) const
    {
        for (unsigned idim = 0; idim < N; ++idim)
            if (p[idim] < m_min_point[idim] || p[idim] > m_max_point[idim]) return false;
        return true;
    }

    // Number of grid points of the box; a box with a maximum below its
    // minimum is a broken invariant.
    int64_t get_num_points() const
    {
        for (unsigned idim = 0; idim < N; ++idim) {
            if (!(m_max_point.at(idim) >= m_min_point.at(idim)))
                MSG_INTERNAL_ERROR::report("m_max_point.at(idim) >= m_min_point.at(idim)", FITTER_MODULE_TAG,
                                           "h/ytl_bbox_sys", 497);
        }
        int64_t n = 1;
        for (unsigned idim = 0; idim < N; ++idim) n *= get_width(idim);
        return n;
    }

    // The share of other's area that lies in this box: the area of the
    // intersection over the area of other, areas taken as differences of
    // coordinates (without the +1 of get_num_points), so boxes that only
    // touch give 0.0. An empty intersection (also with an invalid box on
    // either side) gives 0.0. Where other has zero width or height its area
    // is 0 and that quotient has no finite value: then the share is of
    // grid points instead (intersection points over other's points), which
    // is never NaN because a non-empty intersection lies inside other.
    double overlap_ratio(const BBOX& other) const
    {
        BBOX i;
        if (!intersect(other, i)) return 0.0;
        bool flat = false;
        for (unsigned idim = 0; idim < N; ++idim)
            if (other.m_max_point[idim] == other.m_min_point[idim]) flat = true;
        double inside = 1.0, all = 1.0;
        for (unsigned idim = 0; idim < N; ++idim) {
            const double extra = flat ? 1.0 : 0.0;
            inside *= static_cast<double>(i.m_max_point[idim]) - static_cast<double>(i.m_min_point[idim]) + extra;
            all *= static_cast<double>(other.m_max_point[idim]) - static_cast<double>(other.m_min_point[idim]) + extra;
        }
        return inside / all;
    }

    // The boxes share at least one grid point (touching edges count).
    bool overlaps_with(const BBOX& other) const
    {
        BBOX i;
        return intersect(other, i);
    }

    friend bool operator==(const BBOX& a, const BBOX& b)
    {
        return a.m_min_point == b.m_min_point && a.m_max_point == b.m_max_point;
    }
    friend bool operator!=(const BBOX& a, const BBOX& b) { return !(a == b); }

private:
    // Per dimension the larger minimum and the smaller maximum; false as
    // soon as one dimension is empty (x first).
    bool intersect(const BBOX& other, BBOX& out) const
    {
        for (unsigned idim = 0; idim < N; ++idim) {
            T lo = m_min_point[idim] > other.m_min_point[idim] ? m_min_point[idim] : other.m_min_point[idim];
            T hi = m_max_point[idim] < other.m_max_point[idim] ? m_max_point[idim] : other.m_max_point[idim];
            if (lo > hi) return false;
            out.m_min_point[idim] = lo;
            out.m_max_point[idim] = hi;
        }
        return true;
    }

    point_type m_min_point;
    point_type m_max_point;
};

template <unsigned N, class T, class SPACE>
std::ostream& operator<<(std::ostream& os, const BBOX<N, T, SPACE>& b)
{
    return os << b.get_min_point() << " -> " << b.get_max_point();
}

// Appends to `out` the non-empty intersections of `box` with each box of
// [first, last), in range order (touching boxes share their edge); returns
// the advanced output iterator.
template <unsigned N, class T, class SPACE, class IN, class OUT>
OUT compute_intersection(const BBOX<N, T, SPACE>& box, IN first, IN last, OUT out)
{
    using POINT_T = typename BBOX<N, T, SPACE>::point_type;
    for (; first != last; ++first) {
        const BBOX<N, T, SPACE>& other = *first;
        POINT_T lo, hi;
        bool empty = false;
        for (unsigned idim = 0; idim < N && !empty; ++idim) {
            lo[idim] = box.get_min_point()[idim] > other.get_min_point()[idim] ? box.get_min_point()[idim]
                                                                                : other.get_min_point()[idim];
            hi[idim] = box.get_max_point()[idim] < other.get_max_point()[idim] ? box.get_max_point()[idim]
                                                                                : other.get_max_point()[idim];
            empty = hi[idim] < lo[idim];
        }
        if (!empty) *out++ = BBOX<N, T, SPACE>(lo, hi);
    }
    return out;
}

} // namespace YTL

// Points of int coordinates: the 64-bit hash-combine step over the
// coordinates in order, each sign-extended; the low 32 bits are the hash.
inline uint32_t ytl_point_hash(const int* coords, unsigned n)
{
    const uint64_t m = 0xc6a4a7935bd1e995ull;
    uint64_t h = 0;
    for (unsigned i = 0; i < n; ++i) {
        uint64_t k = static_cast<uint64_t>(static_cast<int64_t>(coords[i]));
        k *= m;
        k ^= k >> 47;
        k *= m;
        h ^= k;
        h *= m;
        h += 0xe6546b64ull;
    }
    return static_cast<uint32_t>(h);
}

template <unsigned N, class SPACE>
struct YTL_OPS<YTL::POINT<N, int, SPACE>, void> {
    static uint32_t hash(const YTL::POINT<N, int, SPACE>& p)
    {
        int coords[N];
        for (unsigned i = 0; i < N; ++i) coords[i] = p[i];
        return ytl_point_hash(coords, N);
    }
    static bool equal(const YTL::POINT<N, int, SPACE>& a, const YTL::POINT<N, int, SPACE>& b) { return a == b; }
};
