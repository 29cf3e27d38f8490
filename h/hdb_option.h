#pragma once
// Project assignments as the libraries read them.
//
// An assignment is a variable (ACF_VARIABLE_TYPE_ENUM) set either
// project-wide or on one instance, named by its full hierarchical name.
// Project-wide lookups go through a section (the project's option interface
// HDB_OPTION_INTERFACE or a section found in it) or a design name space.
// Instance lookups take the instance name, or its short path as text
// ("top|sub|reg"), which is also the key the design loader stores.
//
// A lookup returns the option (a typed view of the assignment) or null when
// the variable is not assigned there. An instance lookup never falls back to
// the project-wide value: callers that want both ask twice.
//
// Reading an option with a value type other than its variable's is a broken
// invariant of the caller and an internal error.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include "acf.h"
#include "host_api.h"

class HDB_INSTANCE_NAME;
class HDB_NAMESPACE;
class HDB_OPTION;

// One stored assignment, with its text as the design gave it.
class HOST_API ACF_ASSIGNMENT {
public:
    virtual ~ACF_ASSIGNMENT();
    ACF_VARIABLE_TYPE_ENUM get_variable() const { return m_variable; }
    // The instance's full name; "" for a project-wide assignment.
    const std::string& get_instance() const { return m_instance; }
    bool is_global() const { return m_instance.empty(); }
    // The text as written. The stand-in keeps no rewritten form, so the flag
    // changes nothing.
    const std::string& get_unmodified_value(bool) const { return m_value; }

protected:
    ACF_ASSIGNMENT(ACF_VARIABLE_TYPE_ENUM variable, std::string instance, std::string value);
    ACF_VARIABLE_TYPE_ENUM m_variable;
    std::string m_instance;
    std::string m_value;
};

// The assignment behind an option; the libraries may change its value and
// its flags (both journaled).
class HOST_API HDB_ASSIGNMENT : public ACF_ASSIGNMENT {
public:
    HDB_ASSIGNMENT(ACF_VARIABLE_TYPE_ENUM variable, std::string instance, std::string value);
    ~HDB_ASSIGNMENT() override;
    HDB_ASSIGNMENT(const HDB_ASSIGNMENT&) = delete;
    HDB_ASSIGNMENT& operator=(const HDB_ASSIGNMENT&) = delete;

    // Replaces the value. False, and nothing changes, when the text is not a
    // value of the variable's type. The name space is accepted for the call
    // shape (assignments here are not scoped by name space).
    bool set_value(const std::string& value, const HDB_NAMESPACE* name_space = nullptr);
    // Flags 0 to 63; any other number is an internal error.
    void set_flag(int flag, const HDB_NAMESPACE* name_space = nullptr);
    void clear_flag(int flag, const HDB_NAMESPACE* name_space = nullptr);
    bool get_flag(int flag) const;
    uint64_t get_flags() const { return m_flags; }

    const HDB_OPTION* get_option() const { return m_option.get(); }

private:
    friend struct HDB_ASSIGNMENT_ACCESS; // the host's store
    uint64_t m_flags = 0;
    std::unique_ptr<HDB_OPTION> m_option;
};

// A section of assignments. In the stand-in every section sees the
// project-wide assignments.
class HOST_API HDB_SECTION {
public:
    virtual ~HDB_SECTION();
    HDB_SECTION(const HDB_SECTION&) = delete;
    HDB_SECTION& operator=(const HDB_SECTION&) = delete;
    ACF_SECTION_TYPE_ENUM get_section_type() const { return m_type; }
    const std::string& get_name() const { return m_name; }
    // The unnamed section of a type; null for a named section, which the
    // stand-in does not have.
    HDB_SECTION* find_section(ACF_SECTION_TYPE_ENUM type, const std::string& name) const;
    // The same in the project's option set, seen from a design name space;
    // null for a null name space.
    static HDB_SECTION* find_section(const HDB_NAMESPACE* name_space, ACF_SECTION_TYPE_ENUM type,
                                     const std::string& name);

protected:
    HDB_SECTION(ACF_SECTION_TYPE_ENUM type, std::string name);

private:
    ACF_SECTION_TYPE_ENUM m_type;
    std::string m_name;
    mutable std::map<int, std::unique_ptr<HDB_SECTION>> m_children;
};

// The project's option set, the root section.
class HOST_API HDB_OPTION_INTERFACE : public HDB_SECTION {
public:
    HDB_OPTION_INTERFACE();
    ~HDB_OPTION_INTERFACE() override;
};

// A typed view of one assignment.
class HOST_API HDB_OPTION {
public:
    explicit HDB_OPTION(HDB_ASSIGNMENT* assignment) : m_assignment(assignment) {}
    virtual ~HDB_OPTION();
    HDB_OPTION(const HDB_OPTION&) = delete;
    HDB_OPTION& operator=(const HDB_OPTION&) = delete;

    ACF_VARIABLE_TYPE_ENUM get_variable() const { return m_assignment->get_variable(); }
    ACF_VALUE_TYPE_ENUM get_value_type() const;
    HDB_ASSIGNMENT* get_assignment() const { return m_assignment; }

    // The value as text, whatever the type.
    const std::string& get_value_str() const { return m_assignment->get_unmodified_value(false); }
    // Typed reads; each must match the variable's value type.
    bool get_bool_value() const;
    int get_int_value() const;
    int16_t get_enum_value() const;
    double get_double_value() const;
    const std::string& get_string_value() const;
    long long get_time_ps_value() const;

    // Any value type. The processing flags are accepted for the call shape.
    static const HDB_OPTION* get_option(const HDB_SECTION* section, ACF_VARIABLE_TYPE_ENUM variable, bool inherit,
                                        int flags = 0);
    static const HDB_OPTION* get_option(const HDB_NAMESPACE* name_space, ACF_VARIABLE_TYPE_ENUM variable,
                                        bool inherit, int flags = 0);
    static const HDB_OPTION* get_option(const std::string& instance, ACF_VARIABLE_TYPE_ENUM variable, bool inherit,
                                        int flags = 0);
    static const HDB_OPTION* get_option(const HDB_INSTANCE_NAME* instance, ACF_VARIABLE_TYPE_ENUM variable,
                                        bool inherit, int flags = 0);

    // The lookups behind HDB_DERIVED_OPTION: the option when the variable is
    // assigned; an internal error when the variable's value type is not
    // `value_type` or `second_type` is not ACF_VALUE_TYPE_NONE.
    static const HDB_OPTION* find_typed(const HDB_SECTION* section, ACF_VARIABLE_TYPE_ENUM variable,
                                        ACF_VALUE_TYPE_ENUM value_type, ACF_VALUE_TYPE_ENUM second_type);
    static const HDB_OPTION* find_typed(const HDB_NAMESPACE* name_space, ACF_VARIABLE_TYPE_ENUM variable,
                                        ACF_VALUE_TYPE_ENUM value_type, ACF_VALUE_TYPE_ENUM second_type);
    static const HDB_OPTION* find_typed(const std::string& instance, ACF_VARIABLE_TYPE_ENUM variable,
                                        ACF_VALUE_TYPE_ENUM value_type, ACF_VALUE_TYPE_ENUM second_type);
    static const HDB_OPTION* find_typed(const HDB_INSTANCE_NAME* instance, ACF_VARIABLE_TYPE_ENUM variable,
                                        ACF_VALUE_TYPE_ENUM value_type, ACF_VALUE_TYPE_ENUM second_type);

private:
    HDB_ASSIGNMENT* m_assignment;
};

// What get_value gives for each value type. Time values are read with
// get_time_ps_value until the timing model's time type exists.
template <ACF_VALUE_TYPE_ENUM T> struct ACF_VALUE_TRAITS;
template <> struct ACF_VALUE_TRAITS<ACF_VALUE_TYPE_BOOLEAN> {
    using type = bool;
    static type read(const HDB_OPTION& o) { return o.get_bool_value(); }
};
template <> struct ACF_VALUE_TRAITS<ACF_VALUE_TYPE_STRING> {
    using type = const std::string&;
    static type read(const HDB_OPTION& o) { return o.get_string_value(); }
};
template <> struct ACF_VALUE_TRAITS<ACF_VALUE_TYPE_INTEGER> {
    using type = int;
    static type read(const HDB_OPTION& o) { return o.get_int_value(); }
};
template <> struct ACF_VALUE_TRAITS<ACF_VALUE_TYPE_DOUBLE> {
    using type = double;
    static type read(const HDB_OPTION& o) { return o.get_double_value(); }
};
template <> struct ACF_VALUE_TRAITS<ACF_VALUE_TYPE_ENUMERATION> {
    using type = int16_t;
    static type read(const HDB_OPTION& o) { return o.get_enum_value(); }
};

// The option of one value type. The host creates one of these, with the
// variable's value type and ACF_VALUE_TYPE_NONE, for every assignment.
template <ACF_VALUE_TYPE_ENUM T, ACF_VALUE_TYPE_ENUM U> class HDB_DERIVED_OPTION : public HDB_OPTION {
public:
    explicit HDB_DERIVED_OPTION(HDB_ASSIGNMENT* assignment) : HDB_OPTION(assignment) {}

    template <ACF_VALUE_TYPE_ENUM V = T> typename ACF_VALUE_TRAITS<V>::type get_value() const
    {
        return ACF_VALUE_TRAITS<V>::read(*this);
    }

    // The flag asks for inherited assignments; the stand-in has none, so it
    // changes nothing.
    static const HDB_DERIVED_OPTION* get_single_option(const HDB_SECTION* section, ACF_VARIABLE_TYPE_ENUM variable,
                                                       bool /*inherit*/)
    {
        return static_cast<const HDB_DERIVED_OPTION*>(HDB_OPTION::find_typed(section, variable, T, U));
    }
    static const HDB_DERIVED_OPTION* get_single_option(const HDB_NAMESPACE* name_space,
                                                       ACF_VARIABLE_TYPE_ENUM variable, bool /*inherit*/)
    {
        return static_cast<const HDB_DERIVED_OPTION*>(HDB_OPTION::find_typed(name_space, variable, T, U));
    }
    static const HDB_DERIVED_OPTION* get_single_option(const std::string& instance, ACF_VARIABLE_TYPE_ENUM variable,
                                                       bool /*inherit*/)
    {
        return static_cast<const HDB_DERIVED_OPTION*>(HDB_OPTION::find_typed(instance, variable, T, U));
    }
    static const HDB_DERIVED_OPTION* get_single_option(const HDB_INSTANCE_NAME* instance,
                                                       ACF_VARIABLE_TYPE_ENUM variable, bool /*inherit*/)
    {
        return static_cast<const HDB_DERIVED_OPTION*>(HDB_OPTION::find_typed(instance, variable, T, U));
    }
};

// The location assignment of an instance (variable NODE_LOCATION, text).
class HOST_API HDB_LOCATION_OPTION {
public:
    static const HDB_OPTION* get_option(const std::string& instance, bool inherit);
    static const HDB_OPTION* get_option(const HDB_INSTANCE_NAME* instance, bool inherit);
};
