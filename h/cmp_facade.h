#pragma once
// The compiler facade: what the compile as a whole knows and the fitter
// asks about (the part and its family, the design's name and name space,
// the project options, the revision) and the flags the fitter leaves for
// the compile (the fit failed; the timing netlist was rebuilt).
//
// The stand-in answers from the part it was made for and from the host's
// loaded design and project assignments. Every call is journaled; the
// boolean query "CMP_FACADE::get_timing_request_flag" can be flipped by
// fault injection.
#include <string>
#include "dev_enums.h"
#include "host_api.h"

class HDB_NAMESPACE;
class HDB_OPTION_INTERFACE;

class RDB_REPORT;

class HOST_API CMP_FACADE {
public:
    // A facade for `part`; an unknown part is an internal error.
    explicit CMP_FACADE(DEV_PART_ENUM part);
    virtual ~CMP_FACADE();
    CMP_FACADE(const CMP_FACADE&) = delete;
    CMP_FACADE& operator=(const CMP_FACADE&) = delete;

    virtual DEV_PART_ENUM get_part() const;
    // The family of the part (one code space: also its base family code).
    virtual DEV_FAMILY_ENUM get_device_family() const;
    // The loaded design's name ("" without a design). File names built
    // from it must still be reduced to safe characters by the writer.
    virtual std::string get_design_name() const;
    // The name space of the loaded design's instance names (null without one).
    virtual HDB_NAMESPACE* get_design_namespace() const;
    // The project's option set (the project assignments).
    virtual HDB_OPTION_INTERFACE* get_option_interface() const;
    // The revision compiled: the stand-in has one revision per design,
    // named after it.
    virtual std::string get_revision_name() const;
    // The fitter report of the compiled revision (made when absent).
    // Journal: "CMP_FACADE::get_report".
    virtual RDB_REPORT* get_report() const;

    // The fitter tells the compile that the fit failed.
    virtual void set_fit_failed(bool failed);
    bool is_fit_failed() const { return m_fit_failed; }
    // The fitter tells the compile that the timing netlist was rebuilt
    // (true) or that reporting on it is over (false).
    virtual void set_timing_netlist_rebuilt(bool rebuilt);
    bool is_timing_netlist_rebuilt() const { return m_timing_rebuilt; }
    // The flag the flow passes first in its timing-utility requests;
    // false in the stand-in.
    virtual bool get_timing_request_flag() const;

private:
    DEV_PART_ENUM m_part;
    bool m_fit_failed = false;
    bool m_timing_rebuilt = false;
};
