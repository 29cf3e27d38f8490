// JSON writer: the exact text (layout, numbers, escapes), flushing, and
// that whatever it writes parses back to the same values.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>
#include "json_writer.h"

namespace {

std::string write(const json::Object& object)
{
    std::ostringstream out;
    json::Writer::Write(object, out);
    return out.str();
}

// The text of a single value, written as the member of a one-member object.
std::string value_text(const json::UnknownElement& value)
{
    json::Object o;
    o.add("v", value);
    std::string text = write(o);
    const std::string head = "{\n\t\"v\" : ";
    const std::string tail = "\n}";
    EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
    return text.substr(head.size(), text.size() - head.size() - tail.size());
}

// Counts the flushes of a stream and the text written before each.
class FLUSH_COUNTER : public std::stringbuf {
public:
    std::vector<std::string> flushed;

protected:
    int sync() override
    {
        flushed.push_back(str());
        return 0;
    }
};

} // namespace

TEST(JsonWriter, WritesNestedValuesOneLinePerMemberWithTabIndents)
{
    // The two-member example: seven lines.
    json::Array b;
    b.push_back(true).push_back("x");
    json::Object example;
    example.add("a", 1).add("b", b);
    EXPECT_EQ(write(example), "{\n\t\"a\" : 1,\n\t\"b\" : [\n\t\ttrue,\n\t\t\"x\"\n\t]\n}");

    json::Object inner;
    inner.add("k", json::Null()).add("e", json::Object()).add("f", json::Array());
    json::Array objects;
    objects.push_back(inner).push_back(json::Object()).push_back(json::Array().push_back(false));
    json::Object top;
    top.add("list", objects).add("n", -2.5);
    EXPECT_EQ(write(top), "{\n"
                          "\t\"list\" : [\n"
                          "\t\t{\n"
                          "\t\t\t\"k\" : null,\n"
                          "\t\t\t\"e\" : {},\n"
                          "\t\t\t\"f\" : []\n"
                          "\t\t},\n"
                          "\t\t{},\n"
                          "\t\t[\n"
                          "\t\t\tfalse\n"
                          "\t\t]\n"
                          "\t],\n"
                          "\t\"n\" : -2.5\n"
                          "}");

    EXPECT_EQ(write(json::Object()), "{}");
}

TEST(JsonWriter, StartsAtTheGivenDepthAndReturnsToIt)
{
    json::Object o;
    o.add("a", json::Array().push_back(1));
    std::ostringstream out;
    json::Writer writer(out, 1);
    writer.Write_i(o);
    EXPECT_EQ(out.str(), "{\n\t\t\"a\" : [\n\t\t\t1\n\t\t]\n\t}");
    EXPECT_EQ(writer.depth(), 1);
}

TEST(JsonWriter, NumbersCarryTwentySignificantDigits)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct CASE {
        double value;
        const char* text;
    } cases[] = {
        {0.1, "0.10000000000000000555"},
        {1.0, "1"},
        {100.0, "100"},
        {-2.5, "-2.5"},
        {1.0 / 3.0, "0.33333333333333331483"},
        {1e19, "10000000000000000000"},
        {1e20, "1e+20"},
        {1e21, "1e+21"},
        {0.0001, "0.00010000000000000000479"},
        {1e-5, "1.0000000000000000818e-05"},
        {-0.0, "-0"},
        {5e-324, "4.9406564584124654418e-324"},
        {1.7976931348623157e308, "1.7976931348623157081e+308"},
        // Not representable in JSON: written as null.
        {std::nan(""), "null"},
        {inf, "null"},
        {-inf, "null"},
    };
    for (const CASE& c : cases) EXPECT_EQ(value_text(c.value), c.text) << c.value;

    std::ostringstream out;
    out.precision(3);
    json::Writer::Write(json::Object().add("x", 2), out);
    EXPECT_EQ(out.precision(), 20);
}

TEST(JsonWriter, EscapesStringsAndNamesAlike)
{
    struct CASE {
        std::string raw;
        const char* text;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"\r\n", "\"\\r\\n\""},
        {"\b\t\f", "\"\\b\\t\\f\""},
        {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
        {std::string("nul\0in", 6), "\"nul\\u0000in\""},
        {"\x7f/\xc3\xa9", "\"\x7f/\xc3\xa9\""}, // DEL, slash and UTF-8 stay raw
        {"", "\"\""},
    };
    for (const CASE& c : cases) {
        EXPECT_EQ(value_text(c.raw), c.text) << c.raw;
        json::Object named;
        named.add(c.raw, 0);
        EXPECT_EQ(write(named), std::string("{\n\t") + c.text + " : 0\n}") << c.raw;
    }
}

TEST(JsonWriter, EveryLineBreakFlushes)
{
    FLUSH_COUNTER buffer;
    std::ostream out(&buffer);
    json::Object o;
    o.add("a", json::Array().push_back(1).push_back(2));
    json::Writer writer(out);
    writer.Write_i(o);
    // Lines: "{", "\t\"a\" : [", "\t\t1,", "\t\t2", "\t]"; the last "}" is unflushed.
    ASSERT_EQ(buffer.flushed.size(), 5u);
    EXPECT_EQ(buffer.flushed[0], "{\n");
    EXPECT_EQ(buffer.flushed[2], "{\n\t\"a\" : [\n\t\t1,\n");
}

TEST(JsonWriter, OutputParsesBackToTheSameValues)
{
    std::mt19937 rng(5);
    auto random_text = [&] {
        std::string s;
        int n = static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i) s += static_cast<char>(rng() % 128); // every ASCII byte, controls included
        return s;
    };

    json::Object doc;
    nlohmann::json expected = nlohmann::json::object();
    json::Array numbers;
    nlohmann::json expected_numbers = nlohmann::json::array();
    for (double v : {0.1, 1.0, -0.0, 1e21, 1e-7, 1.0 / 3.0, 12345678901234567890.0, 5e-324,
                     std::numeric_limits<double>::max(), std::nan(""), -std::numeric_limits<double>::infinity()}) {
        numbers.push_back(v);
        if (std::isfinite(v))
            expected_numbers.push_back(v);
        else
            expected_numbers.push_back(nullptr);
    }
    doc.add("numbers", numbers);
    expected["numbers"] = expected_numbers;
    for (int i = 0; i < 40; ++i) {
        std::string name = "n" + std::to_string(i) + ":" + random_text();
        std::string value = random_text();
        json::Object nested;
        nested.add(value, json::Array().push_back(value).push_back(i % 2 == 0));
        doc.add(name, nested);
        nlohmann::json pair = nlohmann::json::array();
        pair.push_back(value);
        pair.push_back(i % 2 == 0);
        expected[name] = nlohmann::json::object();
        expected[name][value] = pair;
    }

    nlohmann::json parsed;
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(write(doc))) << write(doc);
    EXPECT_EQ(parsed, expected);
    // Twenty digits restore every finite double exactly.
    for (std::size_t i = 0; i < expected_numbers.size(); ++i) {
        if (expected_numbers[i].is_null()) continue;
        double want = expected_numbers[i].get<double>();
        double got = parsed["numbers"][i].get<double>();
        EXPECT_EQ(got, want) << i;
    }
}

TEST(JsonElements, CopiesAreDeepAndMovedFromElementsReadAsNull)
{
    json::Object inner;
    inner.add("x", 1);
    json::Object outer;
    outer.add("inner", inner);
    json::Object copy = outer;
    inner.add("y", 2); // the original source changes nothing held
    copy["inner"] = "replaced";
    EXPECT_EQ(write(outer), "{\n\t\"inner\" : {\n\t\t\"x\" : 1\n\t}\n}");
    EXPECT_EQ(write(copy), "{\n\t\"inner\" : \"replaced\"\n}");

    json::UnknownElement moved = json::String("s");
    json::UnknownElement taken = std::move(moved);
    EXPECT_EQ(value_text(taken), "\"s\"");
    EXPECT_EQ(value_text(moved), "null"); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(value_text(static_cast<const char*>(nullptr)), "null");
    ASSERT_NE(taken.get_if<json::String>(), nullptr);
    EXPECT_EQ(taken.get_if<json::String>()->Value(), "s");
    EXPECT_EQ(taken.get_if<json::Number>(), nullptr);
}
