// Geometry records and the small set type the VCL-shaped classes share.
#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <initializer_list>

struct TPoint
{
    int X = 0;
    int Y = 0;

    constexpr TPoint() = default;
    constexpr TPoint(int x, int y) : X(x), Y(y) { }
    QPoint toQPoint() const { return {X, Y}; }
    friend constexpr bool operator==(const TPoint &, const TPoint &) = default;
};

// Right and Bottom lie one past the last pixel, as the original's rectangles do.
struct TRect
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    constexpr TRect() = default;
    constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) { }
    static TRect fromQRect(const QRect &r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }

    constexpr int Width() const { return Right - Left; }
    constexpr int Height() const { return Bottom - Top; }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(const TPoint &p) const
    {
        return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom;
    }
    QRect toQRect() const { return {Left, Top, Width(), Height()}; }
    friend constexpr bool operator==(const TRect &, const TRect &) = default;
};

constexpr TRect Rect(int l, int t, int r, int b) { return {l, t, r, b}; }
constexpr TPoint Point(int x, int y) { return {x, y}; }

// A set of enumeration values, as the original's `Set` of small enums (font styles, border
// icons, ...). Values must lie in 0..63.
template <typename E>
class Set
{
public:
    constexpr Set() = default;
    constexpr Set(std::initializer_list<E> values)
    {
        for (E v : values)
            m_bits |= bit(v);
    }

    constexpr bool Contains(E v) const { return m_bits & bit(v); }
    constexpr bool Empty() const { return m_bits == 0; }
    constexpr Set &operator<<(E v)
    {
        m_bits |= bit(v);
        return *this;
    }
    constexpr Set &operator>>(E v)
    {
        m_bits &= ~bit(v);
        return *this;
    }
    constexpr Set operator+(const Set &o) const { return fromBits(m_bits | o.m_bits); }
    constexpr Set operator-(const Set &o) const { return fromBits(m_bits & ~o.m_bits); }
    constexpr Set operator*(const Set &o) const { return fromBits(m_bits & o.m_bits); }
    friend constexpr bool operator==(const Set &, const Set &) = default;
    constexpr uint64_t ToInt() const { return m_bits; }

private:
    static constexpr uint64_t bit(E v) { return uint64_t(1) << static_cast<int>(v); }
    static constexpr Set fromBits(uint64_t b)
    {
        Set s;
        s.m_bits = b;
        return s;
    }
    uint64_t m_bits = 0;
};
