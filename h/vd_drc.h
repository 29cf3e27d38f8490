#pragma once
// The design-rule checker's question of the fitter: whether any of its
// rules is enabled for an application and a stage. The stand-in's checker
// has rules only when the project's DRC_ENABLED_RULES assignment names
// some, for every application and stage.
//
// Journal: "vd_drc_contains_enabled_rules(APP, STAGE, ANSWER)"; the answer
// can be flipped by fault injection under "vd_drc_contains_enabled_rules".
#include <QString>
#include "host_api.h"

HOST_API bool vd_drc_contains_enabled_rules(const QString& application, const QString& stage);
