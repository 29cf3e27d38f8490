#pragma once
// Writes a tree of json values as indented text: one member or element per
// line, indented by one tab per level, each line break flushing the stream.
// Numbers carry 20 significant digits in the stream's default notation;
// names and strings are escaped, so the text is always valid JSON.
//
// Use: json::Writer::Write(object, stream), or build a Writer on the stack
// with the stream, call Write_i and flush.
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include "json_elements.h"

namespace json {

class Writer : private ConstVisitor {
public:
    explicit Writer(std::ostream& stream, int depth = 0) : m_stream(&stream), m_depth(depth) {}
    ~Writer() override = default;

    // Writes one document and flushes the stream.
    static void Write(const Object& object, std::ostream& stream)
    {
        Writer writer(stream, 0);
        writer.Write_i(object);
        stream.flush();
    }

    void Write_i(const Object& object) { Visit(object); }

    int depth() const { return m_depth; }

private:
    void Visit(const Array& array) override
    {
        if (array.Empty()) {
            *m_stream << "[]";
            return;
        }
        *m_stream << '[';
        line_break();
        ++m_depth;
        std::size_t left = array.Size();
        for (const UnknownElement& element : array) {
            indent();
            element.Accept(*this);
            if (--left != 0) *m_stream << ',';
            line_break();
        }
        --m_depth;
        indent();
        *m_stream << ']';
    }

    void Visit(const Object& object) override
    {
        if (object.Empty()) {
            *m_stream << "{}";
            return;
        }
        *m_stream << '{';
        line_break();
        ++m_depth;
        std::size_t left = object.Size();
        for (const Object::Member& member : object) {
            indent();
            write_string(member.name);
            *m_stream << " : ";
            member.element.Accept(*this);
            if (--left != 0) *m_stream << ',';
            line_break();
        }
        --m_depth;
        indent();
        *m_stream << '}';
    }

    // JSON has no text for NaN or infinity; they are written as null.
    void Visit(const Number& number) override
    {
        m_stream->precision(20);
        if (std::isfinite(number.Value()))
            *m_stream << number.Value();
        else
            *m_stream << "null";
    }

    void Visit(const String& string) override { write_string(string.Value()); }

    void Visit(const Boolean& boolean) override { *m_stream << (boolean.Value() ? "true" : "false"); }

    void Visit(const Null&) override { *m_stream << "null"; }

    // Quotes text; the quote, the backslash and every control character are
    // escaped, with the short forms where JSON has them. Other bytes are
    // written as they are.
    void write_string(const std::string& text)
    {
        *m_stream << '"';
        for (char ch : text) {
            unsigned char byte = static_cast<unsigned char>(ch);
            switch (byte) {
            case 8: *m_stream << "\\b"; break;
            case 9: *m_stream << "\\t"; break;
            case 10: *m_stream << "\\n"; break;
            case 12: *m_stream << "\\f"; break;
            case 13: *m_stream << "\\r"; break;
            case 34: *m_stream << "\\\""; break;
            case 92: *m_stream << "\\\\"; break;
            default:
                if (byte < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
                    *m_stream << escape;
                } else {
                    *m_stream << ch;
                }
            }
        }
        *m_stream << '"';
    }

    void line_break() { *m_stream << std::endl; }

    void indent()
    {
        for (int i = 0; i < m_depth; ++i) *m_stream << '\t';
    }

    std::ostream* m_stream;
    int m_depth;
};

} // namespace json
