#pragma once
// Polymorphic holder of one enum value, the form in which the atom-parameter
// interface hands out enumerated parameters.
#include <cstdint>

class YTL_ENUM_BASE {
public:
    virtual ~YTL_ENUM_BASE() {}
};

template <class E>
class YTL_ENUM_TYPE : public YTL_ENUM_BASE {
public:
    YTL_ENUM_TYPE() = default;
    explicit YTL_ENUM_TYPE(E value) : m_value(static_cast<int32_t>(value)) {}
    ~YTL_ENUM_TYPE() override {}

    E get_value() const { return static_cast<E>(m_value); }
    void set_value(E value) { m_value = static_cast<int32_t>(value); }
    int32_t get_int() const { return m_value; }
    void set_int(int32_t value) { m_value = value; }

private:
    int32_t m_value = 0;
};
