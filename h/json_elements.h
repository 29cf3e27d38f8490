#pragma once
// Value types of the json namespace: objects (members kept in insertion
// order), arrays, numbers, strings, booleans and null. An object member or
// array element is an UnknownElement, a value-semantic holder of any of
// them that dispatches to a ConstVisitor for its own type; the writer
// (json_writer.h) relies on that dispatch and nothing else.
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace json {

class Object;
class Array;
class Null;
template <class T>
class TrivialType_T;
using Number = TrivialType_T<double>;
using String = TrivialType_T<std::string>;
using Boolean = TrivialType_T<bool>;

class ConstVisitor {
public:
    virtual ~ConstVisitor() = default;
    virtual void Visit(const Array& array) = 0;
    virtual void Visit(const Object& object) = 0;
    virtual void Visit(const Number& number) = 0;
    virtual void Visit(const String& string) = 0;
    virtual void Visit(const Boolean& boolean) = 0;
    virtual void Visit(const Null& null) = 0;
};

template <class T>
class TrivialType_T {
public:
    TrivialType_T(const T& value = T()) : m_value(value) {}
    const T& Value() const { return m_value; }
    T& Value() { return m_value; }
    operator const T&() const { return m_value; }

private:
    T m_value;
};

class Null {};

// Holds one value of any json type; copies are deep.
class UnknownElement {
public:
    UnknownElement();
    UnknownElement(const Object& object);
    UnknownElement(Object&& object);
    UnknownElement(const Array& array);
    UnknownElement(Array&& array);
    UnknownElement(const Number& number);
    UnknownElement(const String& string);
    UnknownElement(const Boolean& boolean);
    UnknownElement(const Null& null);
    UnknownElement(const char* text);
    UnknownElement(std::string text);
    UnknownElement(bool value);
    template <class T, std::enable_if_t<std::is_arithmetic<T>::value && !std::is_same<T, bool>::value, int> = 0>
    UnknownElement(T value) : UnknownElement(Number(static_cast<double>(value)))
    {
    }

    UnknownElement(const UnknownElement& other) : m_imp(other.m_imp ? other.m_imp->clone() : new IMP_T<Null>(Null()))
    {
    }
    UnknownElement(UnknownElement&& other) noexcept = default;
    UnknownElement& operator=(const UnknownElement& other)
    {
        if (this != &other) m_imp.reset(other.m_imp ? other.m_imp->clone() : new IMP_T<Null>(Null()));
        return *this;
    }
    UnknownElement& operator=(UnknownElement&& other) noexcept = default;
    ~UnknownElement() = default;

    // A moved-from element reads as null.
    void Accept(ConstVisitor& visitor) const
    {
        if (m_imp) {
            m_imp->Accept(visitor);
        } else {
            Null null;
            visitor.Visit(null);
        }
    }

    // The held value when it is of type T, else null.
    template <class T>
    const T* get_if() const
    {
        auto* imp = dynamic_cast<const IMP_T<T>*>(m_imp.get());
        return imp ? &imp->m_value : nullptr;
    }

private:
    struct IMP {
        virtual ~IMP() = default;
        virtual IMP* clone() const = 0;
        virtual void Accept(ConstVisitor& visitor) const = 0;
    };
    template <class T>
    struct IMP_T : IMP {
        explicit IMP_T(T value) : m_value(std::move(value)) {}
        IMP* clone() const override { return new IMP_T(m_value); }
        void Accept(ConstVisitor& visitor) const override { visitor.Visit(m_value); }
        T m_value;
    };

    std::unique_ptr<IMP> m_imp;
};

// Members in insertion order; names need not be unique.
class Object {
public:
    struct Member {
        std::string name;
        UnknownElement element;
    };
    using const_iterator = std::vector<Member>::const_iterator;
    using iterator = std::vector<Member>::iterator;

    // Appends a member.
    Object& add(std::string name, UnknownElement element)
    {
        m_members.push_back(Member{std::move(name), std::move(element)});
        return *this;
    }
    // The first member of that name; appended as null when absent.
    UnknownElement& operator[](const std::string& name)
    {
        for (Member& m : m_members)
            if (m.name == name) return m.element;
        m_members.push_back(Member{name, UnknownElement()});
        return m_members.back().element;
    }
    const_iterator find(const std::string& name) const
    {
        for (auto it = m_members.begin(); it != m_members.end(); ++it)
            if (it->name == name) return it;
        return m_members.end();
    }

    std::size_t Size() const { return m_members.size(); }
    bool Empty() const { return m_members.empty(); }
    const_iterator begin() const { return m_members.begin(); }
    const_iterator end() const { return m_members.end(); }
    iterator begin() { return m_members.begin(); }
    iterator end() { return m_members.end(); }

private:
    std::vector<Member> m_members;
};

class Array {
public:
    using const_iterator = std::deque<UnknownElement>::const_iterator;
    using iterator = std::deque<UnknownElement>::iterator;

    Array& push_back(UnknownElement element)
    {
        m_elements.push_back(std::move(element));
        return *this;
    }

    std::size_t Size() const { return m_elements.size(); }
    bool Empty() const { return m_elements.empty(); }
    const UnknownElement& operator[](std::size_t index) const { return m_elements[index]; }
    UnknownElement& operator[](std::size_t index) { return m_elements[index]; }
    const_iterator begin() const { return m_elements.begin(); }
    const_iterator end() const { return m_elements.end(); }
    iterator begin() { return m_elements.begin(); }
    iterator end() { return m_elements.end(); }

private:
    std::deque<UnknownElement> m_elements;
};

inline UnknownElement::UnknownElement() : m_imp(new IMP_T<Null>(Null())) {}
inline UnknownElement::UnknownElement(const Object& object) : m_imp(new IMP_T<Object>(object)) {}
inline UnknownElement::UnknownElement(Object&& object) : m_imp(new IMP_T<Object>(std::move(object))) {}
inline UnknownElement::UnknownElement(const Array& array) : m_imp(new IMP_T<Array>(array)) {}
inline UnknownElement::UnknownElement(Array&& array) : m_imp(new IMP_T<Array>(std::move(array))) {}
inline UnknownElement::UnknownElement(const Number& number) : m_imp(new IMP_T<Number>(number)) {}
inline UnknownElement::UnknownElement(const String& string) : m_imp(new IMP_T<String>(string)) {}
inline UnknownElement::UnknownElement(const Boolean& boolean) : m_imp(new IMP_T<Boolean>(boolean)) {}
inline UnknownElement::UnknownElement(const Null& null) : m_imp(new IMP_T<Null>(null)) {}
// A null text pointer is the null value.
inline UnknownElement::UnknownElement(const char* text)
    : m_imp(text ? static_cast<IMP*>(new IMP_T<String>(String(std::string(text)))) : new IMP_T<Null>(Null()))
{
}
inline UnknownElement::UnknownElement(std::string text) : UnknownElement(String(std::move(text))) {}
inline UnknownElement::UnknownElement(bool value) : UnknownElement(Boolean(value)) {}

} // namespace json
